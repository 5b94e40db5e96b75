// The program as a person meets it: started on a home of its own with the fixture books, read
// through what its GTK widgets hold and what the display shows, driven by real clicks and keys
// through XTEST. Each test runs one program on a display of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/reader/app/program_fixture.h"

namespace {

using program_test::highlightPixels;
using program_test::kDeadline;
using program_test::kTitles;
using program_test::Picture;
using program_test::ProgramTest;
using program_test::RunningProgram;
using program_test::Widget;

bool isRowLabel(const Widget& widget) {
  return widget.shown() && widget.type == "GtkLabel" && widget.within("GtkListView") && !widget.text.empty();
}

TEST_F(ProgramTest, TheLibraryRowsShowTheBooksTitlesInTheirOrder) {
  std::vector<std::string> shown;
  ASSERT_TRUE(testing_support::waitFor(
      [&] {
        shown.clear();
        for (const auto& widget : program_.widgets())
          if (isRowLabel(widget)) shown.push_back(widget.text);
        return shown.size() >= kTitles.size();
      },
      kDeadline));
  std::vector<std::string> titles;
  for (const auto& text : shown)
    if (std::find(kTitles.begin(), kTitles.end(), text) != kTitles.end()) titles.push_back(text);
  EXPECT_EQ(titles, kTitles) << "every row's text: " << ::testing::PrintToString(shown);
}

TEST_F(ProgramTest, AClickOnARowOpensTheBookAndItsPageIsDrawn) {
  auto page = open("PuTTY User Manual");
  ASSERT_TRUE(page) << program_.output();
  EXPECT_NE(page->detail("uri").find(".htm"), std::string::npos) << page->details;
  // The engine may report the load a moment before its first picture of the page.
  double ink = -1;
  EXPECT_TRUE(testing_support::waitFor(
      [&] {
        Picture picture = program_.picture(page->xWindow);
        ink = picture.empty() ? -1 : picture.inkShare(page->x, page->y, page->width, page->height);
        return ink > 0.01;
      },
      kDeadline))
      << "share of the page area not in its background colour (-1: no picture): " << ink;
}

TEST_F(ProgramTest, ABookNeverOpenedBeforeShowsItsLoadingPlaceholderBeforeItsPage) {
  auto row = program_.waitForRow("PuTTY User Manual");
  ASSERT_TRUE(row);
  // Without its kept verdict, the book is vetted again as it opens.
  std::filesystem::remove_all(program_.home() / "Caches");
  ASSERT_TRUE(program_.click(*row));
  ASSERT_TRUE(program_.waitForLoadedPage()) << program_.output();
  std::optional<std::int64_t> press, loading, page;
  ASSERT_TRUE(testing_support::waitFor(
      [&] {
        for (const auto& [at, event] : program_.timeline()) {
          if (event == "press") press = at;
          else if (press && event == "loading" && !loading) loading = at;
          else if (press && event.starts_with("page tomelet:")) page = at;
        }
        return page.has_value();
      },
      kDeadline));
  std::string timeline;
  for (const auto& [at, event] : program_.timeline()) timeline += std::to_string(at) + " " + event + "\n";
  ASSERT_TRUE(loading) << "no frame showed the loading placeholder after the click; the timeline:\n" << timeline;
  EXPECT_LT(*loading, *page);
}

TEST_F(ProgramTest, TheReadingOptionsPopoverAndItsAlertAppearAndCloseWithEscape) {
  ASSERT_TRUE(open("PuTTY User Manual")) << program_.output();
  auto options = program_.waitForWidget(
      [](const Widget& widget) { return widget.shown() && widget.detail("icon") == "format-text-rich-symbolic"; });
  ASSERT_TRUE(options);
  ASSERT_TRUE(program_.click(*options));
  auto isPopover = [](const Widget& widget) { return widget.mapped && widget.type == "GtkPopover"; };
  ASSERT_TRUE(program_.waitForWidget(isPopover)) << "the options popover did not appear";

  // Its Defaults button asks first.
  auto defaults = program_.waitForWidget([](const Widget& widget) {
    return widget.shown() && widget.text == "Defaults" && widget.within("GtkButton") && widget.within("GtkPopover");
  });
  ASSERT_TRUE(defaults);
  ASSERT_TRUE(program_.click(*defaults));
  auto isAlert = [](const Widget& widget) {
    return widget.mapped && widget.type == "AdwMessageDialog" && widget.text == "Reset All Options";
  };
  // Escape goes to what has the keyboard: it is pressed once the alert, then the popover, has it.
  auto hasKeyboard = [](auto is) { return [is](const Widget& widget) { return is(widget) && widget.detail("focus") == "1"; }; };
  auto alert = program_.waitForWidget(hasKeyboard(isAlert));
  ASSERT_TRUE(alert) << "the alert did not appear";
  EXPECT_EQ(alert->detail("body"), "All options will be restored to app defaults.");

  // Escape closes the alert; the popover under it stays.
  ASSERT_TRUE(testing_support::xKey("Escape"));
  std::vector<Widget> shown;
  ASSERT_TRUE(testing_support::waitFor(
      [&] {
        shown = program_.widgets();
        return !shown.empty() && std::none_of(shown.begin(), shown.end(), isAlert);
      },
      kDeadline))
      << "Escape left the alert";
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), isPopover)) << "Escape on the alert closed the popover too";
  // A second Escape at once, while the alert is still going, closes the popover for good: the
  // popover does not come back once the alert has gone, and its controller is dismissed.
  ASSERT_TRUE(testing_support::xKey("Escape"));
  EXPECT_TRUE(program_.waitForNoWidget([](const Widget& widget) { return widget.type == "GtkPopover"; }))
      << "Escape left the popover";
}

TEST_F(ProgramTest, AHighlightMadeFromTheSelectionMenuIsDrawnAndKeptAcrossARestart) {
  auto page = open("PuTTY User Manual");
  ASSERT_TRUE(page) << program_.output();
  EXPECT_EQ(highlightPixels(program_, *page), 0);
  ASSERT_TRUE(highlightAWord(*page)) << "no word of the page could be highlighted through its selection menu";
  EXPECT_TRUE(testing_support::waitFor([&] { return program_.storedRecords("CHMManagedPagePosition", "CHMAnnotation") == 1; },
                                       kDeadline))
      << "the highlight was not stored";
  EXPECT_TRUE(testing_support::waitFor([&] { return highlightPixels(program_, *page) > 50; }, kDeadline))
      << "the highlight is not drawn";

  // Started again, the program opens the book where reading stopped, highlight and all.
  program_.stop();
  ASSERT_TRUE(program_.start()) << program_.output();
  page = program_.waitForLoadedPage();
  ASSERT_TRUE(page) << "the book did not open again";
  EXPECT_TRUE(testing_support::waitFor([&] { return highlightPixels(program_, *page) > 50; }, kDeadline))
      << "the highlight is not drawn after the restart";
  EXPECT_EQ(program_.storedRecords("CHMManagedPagePosition", "CHMAnnotation"), 1);
}

// A restore gives the library the restored store's records: the open book is found again among them,
// so deleting it from its row's menu closes it on the reading screen.
TEST_F(ProgramTest, DeletingTheOpenBookAfterARestoreClosesIt) {
  ASSERT_TRUE(open("PuTTY User Manual")) << program_.output();
  ASSERT_TRUE(program_.chooseFromLibraryMenu("Backup"));
  ASSERT_TRUE(program_.answerAlert("Backup", "Backup Whole Data"));
  ASSERT_TRUE(program_.answerAlert("Backup Finished", "Dismiss"));
  ASSERT_TRUE(program_.chooseFromLibraryMenu("Restore"));
  ASSERT_TRUE(program_.answerAlert("Restore Will Replace All Existing Data!!!", "Restore"));
  ASSERT_TRUE(program_.answerAlert("Restoration Finished", "Dismiss"));
  ASSERT_TRUE(program_.waitForLoadedPage()) << "the book stays open through the restore";

  // The row's menu: its trash item, then the sheet's Delete.
  ASSERT_TRUE(program_.chooseFromRowMenu("PuTTY User Manual", "user-trash-symbolic"));
  ASSERT_TRUE(program_.clickSteady([](const Widget& widget) {
    return widget.shown() && widget.type == "GtkLabel" && widget.text == "Delete" && widget.within("GtkPopover");
  }));
  EXPECT_TRUE(program_.waitForNoWidget([](const Widget& widget) {
    return widget.shown() && widget.type == "WebKitWebView" && widget.detail("uri").rfind("tomelet:", 0) == 0;
  })) << "the deleted book stays open";
  EXPECT_FALSE(std::filesystem::exists(program_.documents() / "putty.chm"));
  EXPECT_EQ(program_.storedRecords("WPJFMFile", "CHMFile"), 3);
}

// The Close button of a sheet (not of a popover).
bool isSheetsClose(const Widget& widget) {
  return widget.shown() && widget.detail("icon") == "window-close-symbolic" && !widget.within("GtkPopover");
}

// A rectangle in a window's pixels.
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

// The page's web view once it has the keyboard.
bool hasKeyboard(const Widget& widget) { return widget.shown() && widget.type == "WebKitWebView" && widget.detail("focus") == "1"; }

// Presses Page Down until the page starts to turn, one press at a time (a press that reached the
// next page would turn that one too); the address of the next page once loaded.
std::optional<std::string> pageDownToTheNextPage(RunningProgram& program, const std::string& from) {
  auto turning = [&](const Widget& widget) {
    return widget.shown() && widget.type == "WebKitWebView" && widget.detail("uri") != from;
  };
  bool turned = testing_support::waitFor(
      [&] { return testing_support::xKey("Next") && program.waitForWidget(turning, 5).has_value(); }, kDeadline * 2);
  if (!turned) return std::nullopt;
  auto page = program.waitForWidget([&](const Widget& widget) {
    return widget.shown() && widget.type == "WebKitWebView" && widget.detail("uri").rfind("tomelet:", 0) == 0 &&
           widget.detail("uri") != from && widget.detail("loading") == "0";
  });
  return page ? std::optional(page->detail("uri")) : std::nullopt;
}

// The widgets that have the keyboard now (for failure messages).
std::string keyboardHolders(RunningProgram& program) {
  std::string holders;
  for (const auto& widget : program.widgets())
    if (widget.detail("focus") == "1") holders += widget.ancestors + widget.type + " ";
  return holders;
}

TEST_F(ProgramTest, ANewNotesEditorTakesTheTypedTextAndStoresIt) {
  auto page = open("PuTTY User Manual");
  ASSERT_TRUE(page) << program_.output();
  std::optional<std::pair<int, int>> word;
  ASSERT_TRUE(testing_support::waitFor(
      [&] {
        Picture picture = program_.picture(page->xWindow);
        word = picture.empty() ? std::nullopt : pointOnAWord(picture, *page);
        return word.has_value();
      },
      kDeadline))
      << "no line of text on the page";
  ASSERT_TRUE(program_.doubleClick(page->xWindow, word->first, word->second));
  ASSERT_TRUE(program_.clickSteady([](const Widget& widget) {
    return widget.shown() && widget.within("GtkPopoverMenu") && widget.detail("tooltip") == "Note";
  })) << "the selection menu did not show its note item";

  // The editor opens with its text view taking the keys: typing goes straight into the note.
  ASSERT_TRUE(program_.waitForWidget([](const Widget& widget) {
    return widget.shown() && widget.type == "GtkTextView" && widget.detail("focus") == "1";
  })) << "the note editor does not have the keyboard; what has it: " << keyboardHolders(program_);
  ASSERT_TRUE(testing_support::xType("Read twice"));
  auto done = program_.waitForWidget([](const Widget& widget) {
    return widget.shown() && widget.text == "Done" && widget.within("GtkButton");
  });
  ASSERT_TRUE(done);
  ASSERT_TRUE(program_.click(*done));
  std::optional<std::vector<std::string>> notes;
  EXPECT_TRUE(testing_support::waitFor(
      [&] {
        notes = program_.storedTexts("CHMManagedPagePosition", "CHMAnnotation", "note");
        return notes && notes->size() == 1 && notes->front() == "Read twice";
      },
      kDeadline))
      << "stored notes: " << (notes ? ::testing::PrintToString(*notes) : "none");
}

TEST_F(ProgramTest, PageDownAtThePagesEndTurnsToTheNextPage) {
  auto page = open("PuTTY User Manual");
  ASSERT_TRUE(page) << program_.output();
  const std::string first = page->detail("uri");
  ASSERT_NE(first.find("/index.html"), std::string::npos) << first;
  // The opened page has the keyboard: no click is needed (one could land on a link of this page).
  auto shown = pageDownToTheNextPage(program_, first);
  ASSERT_TRUE(shown) << "Page Down did not turn the page";
  // One page on: the spine's second page, not one further.
  EXPECT_NE(shown->find("/intro.html"), std::string::npos) << *shown;
}

// The share of a library row's title drawn on the selection's colour (the tint, system blue); -1
// without a picture.
double selectionShare(RunningProgram& program, const Widget& label) {
  Picture picture = program.picture(label.xWindow);
  if (picture.empty() || label.width <= 0 || label.height <= 0) return -1;
  int blue = picture.countNear(label.x, label.y, label.width, label.height, 0, 122, 255, 24);
  return static_cast<double>(blue) / (label.width * label.height);
}

TEST_F(ProgramTest, TheOpenBooksRowIsMarkedInTheLibrary) {
  auto isMarked = [&](const std::string& title, bool marked) {
    double share = -1;
    bool held = testing_support::waitFor(
        [&] {
          auto row = program_.waitForRow(title);
          share = row ? selectionShare(program_, *row) : -1;
          return share >= 0 && (share > 0.3) == marked;
        },
        kDeadline);
    if (!held) ADD_FAILURE() << title << (marked ? " is not marked" : " is marked") << ": share of the selection's colour " << share;
    return held;
  };
  ASSERT_TRUE(open("PuTTY User Manual")) << program_.output();
  isMarked("PuTTY User Manual", true);
  isMarked("Children's Literature", false);

  // Another book: its row is marked instead.
  auto row = program_.waitForRow("Children's Literature");
  ASSERT_TRUE(row && program_.click(*row));
  isMarked("Children's Literature", true);
  isMarked("PuTTY User Manual", false);

  // Opened again at the next start, the book's row is marked too.
  program_.stop();
  ASSERT_TRUE(program_.start()) << program_.output();
  ASSERT_TRUE(program_.waitForLoadedPage()) << "the book did not open again";
  isMarked("Children's Literature", true);
}

// The titles the contents popover's list shows now, top to bottom: its row labels that show in the
// list's visible area, also those it cuts.
std::vector<std::string> shownContents(RunningProgram& program) {
  auto all = program.widgets();
  const Widget* list = nullptr;
  for (const auto& widget : all)
    if (widget.shown() && widget.type == "GtkListView" && widget.within("GtkPopover")) list = &widget;
  std::vector<std::pair<int, std::string>> rows;
  if (list) {
    for (const auto& widget : all) {
      bool inside = widget.y + widget.height > list->y && widget.y < list->y + list->height;
      if (isRowLabel(widget) && widget.within("GtkPopover") && inside) rows.push_back({widget.y, widget.text});
    }
  }
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> titles;
  for (const auto& row : rows) titles.push_back(row.second);
  return titles;
}

TEST_F(ProgramTest, TheContentsListOpensAgainWhereItWasLeft) {
  ASSERT_TRUE(open("PuTTY User Manual")) << program_.output();
  auto contents = program_.waitForWidget(
      [](const Widget& widget) { return widget.shown() && widget.detail("icon") == "view-list-bullet-symbolic"; });
  ASSERT_TRUE(contents);
  ASSERT_TRUE(program_.click(*contents));
  std::vector<std::string> shown;
  ASSERT_TRUE(testing_support::waitFor([&] { return !(shown = shownContents(program_)).empty(); }, kDeadline))
      << "the contents list shows no row";
  const std::string top = shown.front();

  // Scrolled down with the wheel over the list, the list shows other rows.
  auto list = program_.waitForWidget([](const Widget& w) { return w.shown() && w.type == "GtkListView" && w.within("GtkPopover"); });
  ASSERT_TRUE(list);
  ASSERT_EQ(testing_support::runTool({"xdotool", "mousemove", "--window", std::to_string(list->xWindow),
                                      std::to_string(list->centreX()), std::to_string(list->centreY()), "click",
                                      "--repeat", "10", "--delay", "50", "5"}),
            0);
  ASSERT_TRUE(testing_support::waitFor(
      [&] {
        shown = shownContents(program_);
        return !shown.empty() && shown.front() != top;
      },
      kDeadline))
      << "the wheel did not scroll the list: " << ::testing::PrintToString(shown);
  // The scroll has come to rest when several looks in a row find the same rows (a busy program
  // may take the wheel's steps with pauses between them).
  std::vector<std::string> before;
  int same = 0;
  ASSERT_TRUE(testing_support::waitFor(
      [&] {
        before = std::exchange(shown, shownContents(program_));
        same = shown == before ? same + 1 : 0;
        return same >= 4;
      },
      kDeadline));
  const std::vector<std::string> left = shown;
  ASSERT_GT(left.size(), 1u);

  // Closed and opened again, it shows the first row left, at the top: the one the list cut, or
  // the next when the cut one was all but gone.
  ASSERT_TRUE(testing_support::xKey("Escape"));
  auto isPopover = [](const Widget& w) { return w.mapped && w.type == "GtkPopover"; };
  ASSERT_TRUE(program_.waitForNoWidget(isPopover));
  // A click while the popover's going is still under way opens nothing: clicked until it opens.
  ASSERT_TRUE(testing_support::waitFor([&] { return program_.click(*contents) && program_.waitForWidget(isPopover, 3); },
                                       kDeadline))
      << "the contents did not open again";
  EXPECT_TRUE(testing_support::waitFor(
      [&] {
        shown = shownContents(program_);
        return !shown.empty() && (shown.front() == left[0] || shown.front() == left[1]);
      },
      kDeadline))
      << "left at " << ::testing::PrintToString(left) << ", opened again at " << ::testing::PrintToString(shown);
}

// A title longer than the list is wide wraps onto the lines its row was made high for, not shortened
// with "…".
TEST_F(ProgramTest, TheContentsListShowsLongTitlesWhole) {
  ASSERT_TRUE(open("PuTTY User Manual")) << program_.output();
  auto contents = program_.waitForWidget(
      [](const Widget& widget) { return widget.shown() && widget.detail("icon") == "view-list-bullet-symbolic"; });
  ASSERT_TRUE(contents && program_.click(*contents));
  const std::string title = "What are SSH, Telnet and Rlogin?";
  auto row = program_.waitForWidget([&](const Widget& widget) { return isRowLabel(widget) && widget.text == title; });
  ASSERT_TRUE(row) << "the contents list shows no row \"" << title << "\"";
  ASSERT_TRUE(row->within("GtkPopover"));
  EXPECT_NE(row->detail("cut"), "1") << title << " is drawn shortened in " << row->width << "x" << row->height;
}

TEST_F(ProgramTest, AnOpenedBookIsReadWithTheKeysAcrossChapterTurns) {
  auto page = open("PuTTY User Manual");
  ASSERT_TRUE(page) << program_.output();
  // The row was clicked; the page has the keyboard without a click of its own.
  ASSERT_TRUE(program_.waitForWidget(hasKeyboard)) << "the opened page does not have the keyboard";

  const std::string first = page->detail("uri");
  auto second = pageDownToTheNextPage(program_, first);
  ASSERT_TRUE(second) << "Page Down did not turn the first page";
  EXPECT_TRUE(program_.waitForWidget(hasKeyboard)) << "the turned page lost the keyboard";
  auto third = pageDownToTheNextPage(program_, *second);
  ASSERT_TRUE(third) << "Page Down did not turn the page again after a chapter turn";
  EXPECT_NE(*third, first);

  // Ctrl+F shows find in page, its entry taking the keys.
  ASSERT_TRUE(testing_support::xKey("ctrl+f"));
  EXPECT_TRUE(program_.waitForWidget([](const Widget& widget) {
    return widget.shown() && widget.within("GtkSearchEntry") && widget.detail("focus") == "1";
  })) << "Ctrl+F did not show find in page";
}

TEST_F(ProgramTest, PageDownAtTheEndOfAVerticalPageTurnsIt) {
  auto page = open("草枕");
  ASSERT_TRUE(page) << program_.output();
  ASSERT_TRUE(program_.waitForWidget(hasKeyboard)) << "the opened page does not have the keyboard";
  EXPECT_TRUE(pageDownToTheNextPage(program_, page->detail("uri"))) << "Page Down did not turn the vertical page";
}

// A narrow window, the reading screen as a phone held upright shows it.
class NarrowWindowTest : public ProgramTest {
 protected:
  // Opens a book and makes its window that wide. Answers the page's widget.
  std::optional<Widget> openInAWindowOfWidth(int width) {
    auto page = open("PuTTY User Manual");
    EXPECT_TRUE(page) << program_.output();
    if (!page) return std::nullopt;
    EXPECT_EQ(testing_support::runTool({"xdotool", "windowsize", std::to_string(page->xWindow), std::to_string(width), "720"}), 0);
    return page;
  }
  // Opens a book and its contents, which come as a sheet over the window with a Close button, not
  // as a popover. Answers the page's widget.
  std::optional<Widget> openContentsAsASheet() {
    constexpr int kNarrow = 480;
    auto page = openInAWindowOfWidth(kNarrow);
    if (!page) return std::nullopt;
    auto contents = program_.waitForWidget([&](const Widget& widget) {
      return widget.shown() && widget.detail("icon") == "view-list-bullet-symbolic" && widget.x + widget.width <= kNarrow;
    });
    EXPECT_TRUE(contents) << "the contents button is not in the narrow window";
    if (!contents || !program_.click(*contents)) return std::nullopt;
    if (!program_.waitForWidget(isSheetsClose)) {
      ADD_FAILURE() << "the contents did not come as a sheet";
      return std::nullopt;
    }
    return page;
  }
};

TEST_F(NarrowWindowTest, TheContentsComeAsASheetThatEscapeCloses) {
  ASSERT_TRUE(openContentsAsASheet());
  ASSERT_TRUE(testing_support::xKey("Escape"));
  EXPECT_TRUE(program_.waitForNoWidget(isSheetsClose)) << "Escape left the sheet";
}

// The parts of `area`'s rows left between the widgets that cover some of them.
std::vector<Box> uncovered(Box area, const std::vector<Box>& covers) {
  std::vector<std::pair<int, int>> taken;
  for (const auto& cover : covers)
    if (cover.y < area.y + area.height && area.y < cover.y + cover.height) taken.emplace_back(cover.x, cover.x + cover.width);
  std::sort(taken.begin(), taken.end());
  std::vector<Box> left;
  int x = area.x;
  for (const auto& [from, to] : taken) {
    if (from > x) left.push_back({x, area.y, std::min(from, area.x + area.width) - x, area.height});
    x = std::max(x, to);
  }
  if (x < area.x + area.width) left.push_back({x, area.y, area.x + area.width - x, area.height});
  std::erase_if(left, [](const Box& box) { return box.width <= 0; });
  return left;
}

Box intersection(Box a, Box b) {
  int x = std::max(a.x, b.x), y = std::max(a.y, b.y);
  return {x, y, std::min(a.x + a.width, b.x + b.width) - x, std::min(a.y + a.height, b.y + b.height) - y};
}

TEST_F(NarrowWindowTest, TheContentsSheetsBarsHideThePagesBarsUnderThem) {
  auto page = openContentsAsASheet();
  ASSERT_TRUE(page);
  // Under the sheet's top bar lie the page's title and subtitle; under its tab bar, the page's
  // toolbar. Where the sheet shows nothing of its own over them, a bar shows its one colour.
  auto box = [](const Widget& widget) { return Box{widget.x, widget.y, widget.width, widget.height}; };
  auto isPages = [](const Widget& widget) { return widget.shown() && widget.within("AdwLeaflet"); };
  auto isSheets = [](const Widget& widget) {
    return widget.shown() && (widget.within("GtkStack") || widget.within("GtkStackSwitcher"));
  };
  ASSERT_TRUE(program_.waitForWidget([](const Widget& widget) { return widget.shown() && widget.type == "GtkStackSwitcher"; }));
  // The sheet slides in: read once it stands still.
  Picture picture;
  ASSERT_TRUE(testing_support::waitFor(
      [&] {
        Picture before = program_.picture(page->xWindow);
        picture = program_.picture(page->xWindow);
        return !picture.empty() && picture.rgb == before.rgb;
      },
      kDeadline));
  std::vector<Widget> widgets = program_.widgets();
  std::vector<Box> sheetsOwn, tabs, tabLabels;
  for (const auto& widget : widgets) {
    if (!isSheets(widget)) continue;
    if (widget.within("GtkStackSwitcher") && widget.type == "GtkToggleButton") {
      // The buttons' edges are drawn: only their insides.
      constexpr int kEdge = 4;
      tabs.push_back({widget.x + kEdge, widget.y + kEdge, widget.width - 2 * kEdge, widget.height - 2 * kEdge});
    } else if (widget.within("GtkStackSwitcher") && widget.type == "GtkLabel") {
      tabLabels.push_back(box(widget));
    } else if (widget.type == "GtkLabel" || widget.type == "GtkButton" || widget.type == "GtkEntry") {
      sheetsOwn.push_back(box(widget));
    }
  }
  ASSERT_FALSE(tabs.empty()) << "no tab bar in the sheet";
  std::vector<Box> seen;
  for (const auto& widget : widgets) {
    if (!isPages(widget)) continue;
    if (widget.type == "GtkLabel" && !widget.text.empty() && widget.y < tabs.front().y) {
      for (const auto& part : uncovered(box(widget), sheetsOwn)) seen.push_back(part);
    } else if (widget.type == "GtkImage" && widget.y >= tabs.front().y - 8) {
      for (const auto& tab : tabs)
        for (const auto& part : uncovered(intersection(box(widget), tab), tabLabels)) seen.push_back(part);
    }
  }
  std::erase_if(seen, [](const Box& part) { return part.width <= 0 || part.height <= 0; });
  ASSERT_GE(seen.size(), 2u) << "nothing of the page's bars lies under the sheet's";
  for (const auto& part : seen) {
    EXPECT_EQ(picture.inkShare(part.x, part.y, part.width, part.height), 0.0)
        << "the page's bar shows through the sheet's at " << part.x << "," << part.y << " " << part.width << "x" << part.height;
  }
}

// Beside the library, the page's toolbar is narrower than its items: those that do not fit fold into
// a menu behind a more button, whose entries do what the items do in a wide window.
TEST_F(NarrowWindowTest, TheToolbarsActionsThatDoNotFitAreReachedThroughItsMenu) {
  constexpr int kWidth = 700;
  auto page = openInAWindowOfWidth(kWidth);
  ASSERT_TRUE(page);
  auto inTheWindow = [&](const Widget& widget) { return widget.shown() && widget.x >= 0 && widget.x + widget.width <= kWidth; };
  // Opens the menu of what does not fit (the more button under the page, not a library row's) and
  // chooses the entry drawn by the icon.
  auto chooseFolded = [&](const std::string& icon) {
    auto more = program_.waitForWidget([&](const Widget& widget) {
      return inTheWindow(widget) && widget.x >= page->x && widget.y > page->y &&
             widget.detail("icon") == "view-more-horizontal-symbolic";
    });
    if (!more) return ::testing::AssertionFailure() << "the toolbar shows no menu of what does not fit";
    if (!program_.click(*more)) return ::testing::AssertionFailure() << "no click";
    if (!program_.clickSteady([&](const Widget& widget) {
          return widget.shown() && widget.within("GtkPopoverMenu") && widget.detail("icon").find(icon) != std::string::npos;
        }))
      return ::testing::AssertionFailure() << "the menu holds no " << icon;
    return ::testing::AssertionSuccess();
  };
  auto isFocusedWindowOf = [](const std::string& type) {
    return [type](const Widget& widget) { return widget.mapped && widget.type == type && widget.detail("focus") == "1"; };
  };

  // The reading options.
  auto isDefaults = [](const Widget& widget) {
    return widget.shown() && widget.text == "Defaults" && widget.within("GtkButton") && widget.within("GtkPopover");
  };
  ASSERT_TRUE(chooseFolded("format-text-rich-symbolic"));
  ASSERT_TRUE(program_.waitForWidget(isDefaults)) << "the reading options did not open";
  ASSERT_TRUE(program_.waitForWidget(isFocusedWindowOf("GtkPopover")));
  ASSERT_TRUE(testing_support::xKey("Escape"));
  ASSERT_TRUE(program_.waitForNoWidget(isDefaults));

  // Each of the more actions: what it shows on this page of a book without pictures, and how a reader
  // closes that.
  auto isDialog = [](const std::string& type, const std::string& title, const std::string& body) {
    return [=](const Widget& widget) {
      return widget.mapped && widget.type == type && widget.text == title && widget.detail("body") == body;
    };
  };
  auto clickButtonIn = [&](const std::string& type, const std::string& button) {
    return [=, this] {
      return program_.clickSteady([&](const Widget& widget) {
        return widget.shown() && widget.within("GtkButton") && widget.within(type) && widget.text == button;
      });
    };
  };
  struct Case {
    std::string action;
    std::function<bool(const Widget&)> shows;
    std::function<bool()> close;
  };
  const std::vector<Case> cases = {
      {"Gallery", isDialog("AdwMessageDialog", "Fail to gather images", ""),
       [&] { return program_.answerAlert("Fail to gather images", "Dismiss"); }},
      {"Go to Home Page", isDialog("AdwMessageDialog", "", "Go back to the home page of this book?"),
       clickButtonIn("AdwMessageDialog", "Cancel")},
      {"Print", [](const Widget& widget) { return widget.mapped && widget.type == "GtkPrintUnixDialog"; },
       clickButtonIn("GtkPrintUnixDialog", "Cancel")},
  };
  for (const auto& [action, shows, close] : cases) {
    SCOPED_TRACE(action);
    ASSERT_TRUE(chooseFolded("emblem-shared-symbolic"));
    ASSERT_TRUE(program_.clickSteady([&](const Widget& widget) {
      return inTheWindow(widget) && widget.within("GtkPopover") && widget.within("GtkButton") && widget.text == action;
    })) << "the more actions do not offer it";
    ASSERT_TRUE(program_.waitForWidget(shows)) << "it did not open";
    ASSERT_TRUE(close());
    ASSERT_TRUE(program_.waitForNoWidget(shows)) << "it did not close";
  }
}

}  // namespace
