// The collection screen in editing: collections deleted by a row's delete button and by the Delete
// key, reordered by a drag of a row's handle, and kept in their order across a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/reader/app/program_fixture.h"

namespace {

using program_test::Picture;
using program_test::ProgramTest;
using program_test::Widget;

bool isNumber(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool lies(const Widget& widget, const Widget& area) {
  return widget.xWindow == area.xWindow && widget.centreX() > area.x && widget.centreX() < area.x + area.width &&
         widget.centreY() > area.y && widget.centreY() < area.y + area.height;
}

class CollectionsProgramTest : public ProgramTest {
 protected:
  // Opens the collection screen from the library's title; the screen's list once it shows its first row.
  std::optional<Widget> openCollections(const std::string& libraryTitle) {
    if (!program_.clickSteady([&](const Widget& widget) {
          return widget.shown() && widget.type == "GtkLabel" && widget.text == libraryTitle && !widget.within("GtkListView");
        }))
      return std::nullopt;
    return screenList();
  }

  // The list of the collection screen: the one that shows "All Documents" (or, when moving books,
  // "Remove From Collection").
  std::optional<Widget> screenList() {
    auto first = shownWidget([](const Widget& widget) {
      return widget.type == "GtkLabel" && widget.within("GtkListView") &&
             (widget.text == "All Documents" || widget.text == "Remove From Collection");
    });
    if (!first) return std::nullopt;
    return shownWidget([&](const Widget& widget) { return widget.type == "GtkListView" && lies(*first, widget); });
  }

  // The section titles and row names of the screen, top to bottom (the counts left out).
  std::vector<std::string> rowNames(const Widget& list) {
    std::vector<Widget> labels;
    for (const Widget& widget : program_.widgets())
      if (widget.shown() && widget.type == "GtkLabel" && lies(widget, list) && !isNumber(widget.text)) labels.push_back(widget);
    std::sort(labels.begin(), labels.end(), [](const Widget& a, const Widget& b) { return a.y < b.y; });
    std::vector<std::string> names;
    for (const Widget& label : labels) names.push_back(label.text);
    return names;
  }

  std::optional<Widget> rowLabel(const Widget& list, const std::string& name) {
    return shownWidget([&](const Widget& widget) { return widget.type == "GtkLabel" && widget.text == name && lies(widget, list); });
  }

  // A widget of the row with the name, once shown.
  std::optional<Widget> inRow(const Widget& list, const std::string& name, const std::function<bool(const Widget&)>& matches) {
    auto label = rowLabel(list, name);
    if (!label) return std::nullopt;
    return shownWidget([&](const Widget& widget) {
      return matches(widget) && lies(widget, list) && std::abs(widget.centreY() - label->centreY()) < 12;
    });
  }

  std::optional<Widget> rowIcon(const Widget& list, const std::string& name, const std::string& icon) {
    return inRow(list, name, [&](const Widget& widget) { return widget.type == "GtkImage" && widget.detail("icon") == icon; });
  }

  // The count the row shows, once it is `expected` (the counts follow the store's changes).
  std::string countOnceItIs(const Widget& list, const std::string& name, const std::string& expected) {
    std::string shown;
    testing_support::waitFor(
        [&] {
          auto count = inRow(list, name, [](const Widget& widget) { return widget.type == "GtkLabel" && isNumber(widget.text); });
          shown = count ? count->text : "";
          return shown == expected;
        },
        program_test::kDeadline);
    return shown;
  }

  // The Add button of the screen's toolbar, then a name typed into the editor and Return.
  bool addCollection(const Widget& list, const std::string& name) {
    // The screen's toolbar lies below the library's bar, which has an Add button of its own.
    std::optional<Widget> add;
    for (const Widget& widget : program_.widgets())
      if (widget.shown() && widget.detail("icon") == "list-add-symbolic" && (!add || widget.y > add->y)) add = widget;
    if (!add || !program_.click(*add)) return false;
    if (!shownWidget([](const Widget& widget) { return widget.type == "GtkText" && widget.detail("focus") == "1"; }))
      return false;
    return testing_support::xType(name) && testing_support::xKey("Return") && rowLabel(list, name).has_value() &&
           program_.waitForNoWidget(
               [](const Widget& widget) { return widget.shown() && widget.type == "GtkLabel" && widget.text == "Add Collection"; });
  }

  bool clickButton(const std::string& title) {
    return program_.clickSteady([&](const Widget& widget) {
      return widget.shown() && widget.type == "GtkLabel" && widget.text == title && widget.within("GtkButton");
    });
  }

  bool gone(const Widget& list, const std::string& name) {
    return program_.waitForNoWidget(
        [&](const Widget& widget) { return widget.shown() && widget.type == "GtkLabel" && widget.text == name && lies(widget, list); });
  }
};

TEST_F(CollectionsProgramTest, CollectionsAreDeletedAndReorderedInEditingAndKeepTheirOrderAcrossARestart) {
  auto list = openCollections("All Documents");
  ASSERT_TRUE(list) << program_.output();
  for (const char* name : {"Alpha", "Beta", "Gamma", "Delta"}) ASSERT_TRUE(addCollection(*list, name)) << name;

  // A book moved into Beta, from its row's menu.
  ASSERT_TRUE(clickButton("Done"));
  ASSERT_TRUE(gone(*list, "Uncollected Documents"));
  ASSERT_TRUE(program_.chooseFromRowMenu("PuTTY User Manual", "folder-symbolic"));
  auto moving = screenList();
  ASSERT_TRUE(moving);
  auto beta = rowLabel(*moving, "Beta");
  ASSERT_TRUE(beta && program_.click(*beta));
  ASSERT_TRUE(program_.waitForNoWidget([](const Widget& widget) {
    return widget.shown() && widget.type == "GtkLabel" && widget.text == "Remove From Collection";
  }));
  list = openCollections("Beta");
  ASSERT_TRUE(list);
  EXPECT_EQ(countOnceItIs(*list, "Uncollected Documents", "3"), "3");

  // In editing every collection has its delete button and its handle; the shortcuts have neither.
  ASSERT_TRUE(clickButton("Edit"));
  for (const char* name : {"Alpha", "Beta", "Gamma", "Delta"}) {
    EXPECT_TRUE(rowIcon(*list, name, "user-trash-symbolic")) << name << " has no delete button";
    EXPECT_TRUE(rowIcon(*list, name, "list-drag-handle-symbolic")) << name << " has no handle";
  }
  auto trashes = [&] {
    int shown = 0;
    for (const Widget& widget : program_.widgets())
      shown += widget.shown() && widget.detail("icon") == "user-trash-symbolic" && lies(widget, *list);
    return shown;
  };
  EXPECT_EQ(trashes(), 4) << "a shortcut row shows a delete button";

  // A delete button stands out from its row: a white symbol on the light row was not seen at all.
  auto alphaTrash = rowIcon(*list, "Alpha", "user-trash-symbolic");
  ASSERT_TRUE(alphaTrash);
  auto inkedPixels = [&] {
    Picture picture = program_.picture(alphaTrash->xWindow);
    int inked = 0;
    for (int y = alphaTrash->y; y < alphaTrash->y + alphaTrash->height && y < picture.height; ++y)
      for (int x = alphaTrash->x; x < alphaTrash->x + alphaTrash->width && x < picture.width; ++x) {
        const std::uint8_t* pixel = picture.at(x, y);
        inked += std::min({pixel[0], pixel[1], pixel[2]}) < 160;
      }
    return inked;
  };
  EXPECT_TRUE(testing_support::waitFor([&] { return inkedPixels() > alphaTrash->width * alphaTrash->height / 4; },
                                       program_test::kDeadline))
      << "the delete button is hardly seen on its row: " << inkedPixels() << " inked pixels";

  // Beta by its delete button: its book stays in the library, in no collection.
  auto remove = rowIcon(*list, "Beta", "user-trash-symbolic");
  ASSERT_TRUE(remove && program_.click(*remove));
  EXPECT_TRUE(gone(*list, "Beta")) << "Beta was not deleted";
  EXPECT_EQ(countOnceItIs(*list, "Uncollected Documents", "4"), "4");

  // Gamma by the Delete key on its selected row (a click in editing opens its rename editor first).
  auto gamma = rowLabel(*list, "Gamma");
  ASSERT_TRUE(gamma && program_.click(*gamma));
  ASSERT_TRUE(clickButton("Cancel"));
  ASSERT_TRUE(program_.waitForNoWidget(
      [](const Widget& widget) { return widget.shown() && widget.type == "GtkLabel" && widget.text == "Rename Collection"; }));
  ASSERT_TRUE(testing_support::xKey("Delete"));
  EXPECT_TRUE(gone(*list, "Gamma")) << "Delete left Gamma";

  // Delta dragged by its handle onto Alpha's row takes Alpha's place.
  auto handle = rowIcon(*list, "Delta", "list-drag-handle-symbolic");
  auto alpha = rowLabel(*list, "Alpha");
  ASSERT_TRUE(handle && alpha);
  ASSERT_TRUE(testing_support::xDrag(handle->xWindow, handle->centreX(), handle->centreY(), handle->centreX(), alpha->centreY()));
  const std::vector<std::string> order{"Shortcuts", "All Documents", "Uncollected Documents", "Collections", "Delta", "Alpha"};
  EXPECT_TRUE(testing_support::waitFor([&] { return rowNames(*list) == order; }, program_test::kDeadline))
      << testing::PrintToString(rowNames(*list));

  // Leaving editing keeps what was done; the program started again shows the same order.
  ASSERT_TRUE(clickButton("Done"));
  EXPECT_TRUE(testing_support::waitFor(
      [&] { return program_.storedRecords("WPJFMCollection", "WPJFMCollection") == 2; }, program_test::kDeadline));
  program_.stop();
  ASSERT_TRUE(program_.start()) << program_.output();
  list = openCollections("All Documents");
  ASSERT_TRUE(list) << program_.output();
  EXPECT_TRUE(testing_support::waitFor([&] { return rowNames(*list) == order; }, program_test::kDeadline))
      << testing::PrintToString(rowNames(*list));
  EXPECT_EQ(program_.storedRecords("WPJFMFile", "CHMFile"), 4);
}

}  // namespace
