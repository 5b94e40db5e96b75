// A table shown by GTK's list view: its rows where the model's are, scrolling both ways, and a long
// list scrolled without making widgets.
#include <cmath>

#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/table_view.h"
#include "tests/platform/gtk/presenter_fixture.h"

namespace {

using namespace presenter_testing;
using base::IndexPath;

constexpr std::size_t kSections = 20, kRowsPerSection = 100;

struct Books : ui::TableViewDataSource, ui::TableViewDelegate {
  std::vector<std::vector<std::string>> titles;
  std::optional<IndexPath> selected;
  IndexPath checked{0, 0};
  std::optional<IndexPath> withButton;  // the row whose accessory is a button of its own
  bool heightsByWidth = false;          // rows as high as wrapped text: a narrow table's are tall
  Books() {
    for (std::size_t s = 0; s < kSections; ++s) {
      titles.emplace_back();
      for (std::size_t r = 0; r < kRowsPerSection; ++r) titles.back().push_back("Book " + std::to_string(s * kRowsPerSection + r));
    }
  }
  std::size_t numberOfSectionsInTableView(ui::TableView&) override { return titles.size(); }
  std::size_t tableViewNumberOfRowsInSection(ui::TableView&, std::size_t s) override { return titles[s].size(); }
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table, const IndexPath& p) override {
    auto cell = table.dequeueReusableCellWithIdentifierForIndexPath("book", p);
    cell->textLabel()->setText(titles[p.section()][p.row()]);
    cell->setAccessoryType(p == checked ? ui::TableViewCellAccessoryType::Checkmark : ui::TableViewCellAccessoryType::None);
    std::shared_ptr<ui::Button> button;
    if (p == withButton) {
      button = ui::Button::systemButtonWithImage(ui::Image::systemImageNamed("ellipsis.circle"), {});
      button->sizeToFit();
    }
    cell->setAccessoryView(button);
    return cell;
  }
  std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView&, std::size_t s) override {
    return "Shelf " + std::to_string(s);
  }
  std::optional<std::string> footer;  // the first section's
  std::optional<std::string> tableViewTitleForFooterInSection(ui::TableView&, std::size_t s) override {
    return s == 0 ? footer : std::nullopt;
  }
  void tableViewDidSelectRowAtIndexPath(ui::TableView&, const IndexPath& p) override { selected = p; }
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& table, const IndexPath&) override {
    if (!heightsByWidth) return std::nullopt;
    return table.bounds().width() < 100 ? 400 : 44;
  }
};

class TableListTest : public ::testing::Test {
 protected:
  gtk::Application app;
  gtk::Presenter& presenter = *app.presenter();
  std::shared_ptr<ui::Window> window = ui::Window::initWithFrame({{0, 0}, {360, 480}});
  std::shared_ptr<ui::TableView> table = ui::TableView::initWithFrame({{0, 0}, {360, 480}});
  std::shared_ptr<Books> books = std::make_shared<Books>();

  void SetUp() override {
    table->registerCellClass(ui::TableViewCell::factory<ui::TableViewCell>(), "book");
    table->setBackgroundColor(ui::Color::systemBackgroundColor());
    table->setDataSource(books);
    table->setDelegate(books);
    window->addSubview(table);
    window->makeKeyAndVisible();
    ASSERT_TRUE(eventually([&] { return shows("Book 0"); })) << "the first row was not shown";
  }

  std::vector<std::string> shown() { return presenter.widgetState(*table).value_or(gtk::Presenter::WidgetState{}).items; }
  bool shows(const std::string& text) {
    auto texts = shown();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  std::string misplaced;  // the last cell found out of place
  // Whether GTK shows every cell of the model where the model has it, within a pixel; the cells wholly
  // under the table's content insets (the bars over its edges) are not shown.
  bool cellsInPlace() {
    auto cells = table->visibleCells();
    if (cells.empty()) return false;
    ui::Rect clear = table->bounds().inset(table->contentInset());
    for (const auto& cell : cells) {
      if (cell->frame().maxY() <= clear.minY() || cell->frame().minY() >= clear.maxY()) continue;
      auto drawn = presenter.nativePoint(*cell, {1, 1});
      auto model = presenter.nativePoint(*table, {1, cell->frame().minY() + 1});
      if (!drawn || !model || std::abs(drawn->y - model->y) > 1 || std::abs(drawn->x - model->x) > 1) {
        misplaced = cell->textLabel()->text() + " drawn at " + (drawn ? std::to_string(drawn->y) : "none") +
                    ", the model's at " + (model ? std::to_string(model->y) : "none");
        return false;
      }
    }
    return true;
  }
};

TEST_F(TableListTest, RowsAndSectionTitlesAreShownWhereTheModelHasThem) {
  auto texts = shown();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Shelf 0");
  EXPECT_EQ(texts[1], "Book 0");
  EXPECT_EQ(texts[2], "Book 1");
  EXPECT_TRUE(eventually([&] { return cellsInPlace(); }));
}

TEST_F(TableListTest, GtkAndTheModelScrollTogether) {
  // The program scrolls: GTK shows the row the model scrolled to, where the model has it.
  table->scrollToRowAtIndexPath({12, 40}, ui::TableViewScrollPosition::Top, false);
  EXPECT_TRUE(eventually([&] { return shows("Book 1240") && cellsInPlace(); }))
      << "offset " << table->contentOffset().y << "; " << misplaced;
  // The user scrolls GTK's list: the model follows to what GTK shows.
  double before = table->contentOffset().y;
  ASSERT_TRUE(presenter.scrollTable(*table, -3000));
  EXPECT_TRUE(eventually([&] { return std::abs(table->contentOffset().y - (before - 3000)) < 45 && cellsInPlace(); }))
      << "offset " << table->contentOffset().y << "; " << misplaced;
  auto first = table->indexPathsForVisibleRows();
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(shows(books->titles[first.front().section()][first.front().row()]));
}

TEST_F(TableListTest, ATableScrolledBeforeItIsShownShowsTheRowsItWasScrolledTo) {
  // Taken out and scrolled while out of the window (a list opened at a remembered row), then shown.
  table->removeFromSuperview();
  ASSERT_TRUE(eventually([&] { return !presenter.widgetState(*table); }));
  table->scrollToRowAtIndexPath({12, 40}, ui::TableViewScrollPosition::Top, false);
  window->addSubview(table);
  EXPECT_TRUE(eventually([&] { return shows("Book 1240") && cellsInPlace(); }))
      << "offset " << table->contentOffset().y << "; " << misplaced;
}

TEST_F(TableListTest, ALongListScrollsWithoutMakingWidgets) {
  // The first screen makes its widgets; a second makes the reuse pool's.
  table->setContentOffset({0, 480});
  ASSERT_TRUE(eventually([&] { return cellsInPlace() && table->contentOffset().y == 480; }));
  std::size_t warm = presenter.widgetsMade();
  double end = table->contentSize().height - table->bounds().height();
  for (double y = 480; y < end; y += 300) {
    table->setContentOffset({0, y});
    RunLoop::main().runFor(0.01);
  }
  table->setContentOffset({0, end});
  EXPECT_TRUE(eventually([&] { return shows("Book 1999") && cellsInPlace(); }));
  EXPECT_LE(presenter.widgetsMade() - warm, 10u) << "scrolling 2 000 rows made widgets";
}

TEST_F(TableListTest, ACheckedRowShowsItsCheckmarkInTheTint) {
  std::string png = testing::TempDir() + "table-checkmark.png";
  ui::Color tint = table->tintColor().resolvedColorWithTraitCollection(table->traitCollection());
  auto accessory = [&](const IndexPath& row) {
    ui::Rect rect = table->convertRectToView(table->rectForRowAtIndexPath(row), window.get());
    return ui::Rect::make(rect.maxX() - 40, rect.minY(), 40, rect.height());
  };
  EXPECT_TRUE(eventually([&] {
    return presenter.writeSnapshot(*window, png) && shareInColour(png, accessory({0, 0}), tint) > 0;
  })) << "no checkmark on the checked row";
  EXPECT_EQ(shareInColour(png, accessory({0, 1}), tint), 0);
  // The list is drawn to the table's bottom edge: the last whole row on screen shows its separator.
  IndexPath last{0, 0};
  for (const auto& row : table->indexPathsForVisibleRows())
    if (table->rectForRowAtIndexPath(row).maxY() <= table->contentOffset().y + 480) last = row;
  ASSERT_GT(table->rectForRowAtIndexPath(last).maxY(), 480 - 44);
  ui::Rect row = table->convertRectToView(table->rectForRowAtIndexPath(last), window.get());
  ui::Rect separator = ui::Rect::make(row.minX() + 20, row.maxY() - 1, 200, 1);
  EXPECT_GT(shareInColour(png, separator, ui::Color(0.78, 0.78, 0.78)), 0.9) << "no separator under row " << last.row();
}

TEST_F(TableListTest, OnASelectedRowTheAccessoriesTakeTheSelectedTextsColour) {
  // The checked row (a mark the cell draws) and a row with a button of its own, both selected: on the
  // selection's blue their marks are white, as the cells' texts are, not the blue they vanish in.
  books->withButton = IndexPath{0, 2};
  table->setAllowsMultipleSelection(true);
  table->reloadData();
  std::string png = testing::TempDir() + "table-selected-accessories.png";
  ui::Color tint = table->tintColor().resolvedColorWithTraitCollection(table->traitCollection());
  auto accessory = [&](const IndexPath& row) {
    ui::Rect rect = table->convertRectToView(table->rectForRowAtIndexPath(row), window.get());
    return ui::Rect::make(rect.maxX() - 48, rect.minY() + 4, 44, rect.height() - 8);
  };
  ASSERT_TRUE(eventually([&] {
    return presenter.writeSnapshot(*window, png) && shareInColour(png, accessory({0, 2}), tint) > 0;
  })) << "the button is not drawn in the tint on its row before the selection";
  for (const IndexPath& row : {IndexPath{0, 0}, IndexPath{0, 2}})
    table->selectRowAtIndexPath(row, false, ui::TableViewScrollPosition::None);
  for (const IndexPath& row : {IndexPath{0, 0}, IndexPath{0, 2}}) {
    EXPECT_TRUE(eventually([&] {
      return presenter.writeSnapshot(*window, png) && shareInColour(png, accessory(row), tint) > 0.5 &&
             shareInColour(png, accessory(row), ui::Color::whiteColor()) > 0;
    })) << "row " << row.row() << ": no white mark on the selection (" << shareInColour(png, accessory(row), tint)
        << " blue, " << shareInColour(png, accessory(row), ui::Color::whiteColor()) << " white)";
  }
}

TEST_F(TableListTest, TheContentInsetKeepsTheFirstAndLastRowsClearOfTheEdges) {
  // A bar of 60 points over the table's top, one of 44 over its bottom.
  table->setContentInset({60, 0, 44, 0});
  table->setContentOffset({0, -60});
  auto state = [&] { return presenter.widgetState(*table).value_or(gtk::Presenter::WidgetState{}); };
  EXPECT_TRUE(eventually([&] { return cellsInPlace(); })) << misplaced;
  auto first = table->cellForRowAtIndexPath({0, 0});
  ASSERT_TRUE(first);
  auto top = presenter.nativePoint(*first, {1, 1});
  auto tableTop = presenter.nativePoint(*table, {1, -60 + 1});
  ASSERT_TRUE(top && tableTop);
  // The header's 28 points and the inset above the first row.
  EXPECT_NEAR(top->y - tableTop->y, 60 + table->rectForRowAtIndexPath({0, 0}).minY(), 1);
  EXPECT_EQ(state().items.front(), "Shelf 0");

  // At the end the last row sits above the bottom bar, where the model has it.
  double end = table->contentSize().height - 480 + 44;
  table->setContentOffset({0, end});
  EXPECT_TRUE(eventually([&] { return shows("Book 1999") && cellsInPlace(); })) << misplaced;
  auto last = table->cellForRowAtIndexPath({kSections - 1, kRowsPerSection - 1});
  ASSERT_TRUE(last);
  auto bottom = presenter.nativePoint(*last, {1, last->bounds().height()});
  auto tableBottom = presenter.nativePoint(*table, {1, end + 480});
  ASSERT_TRUE(bottom && tableBottom);
  EXPECT_NEAR(tableBottom->y - bottom->y, 44, 1);
}

// Real input through XTEST: GTK's rows leave the click to the window, whose model picks the row.
TEST_F(TableListTest, AClickOnARowSelectsItInTheModel) {
  table->setContentOffset({0, 2000});
  ASSERT_TRUE(eventually([&] { return cellsInPlace() && table->contentOffset().y == 2000; }));
  IndexPath row = table->indexPathsForVisibleRows().at(3);
  auto cell = table->cellForRowAtIndexPath(row);
  auto point = presenter.nativePoint(*cell, {100, 20});
  ASSERT_TRUE(point);
  ASSERT_TRUE(testing_support::xClick(point->xWindow, point->x, point->y));
  EXPECT_TRUE(eventually([&] { return books->selected.has_value(); }));
  EXPECT_EQ(books->selected, row);
}

// A symbol in a colour of its own on a row (the contents list's gray mark of an entry without
// children) is drawn in that colour, not in the tint its button gives its title.
TEST_F(TableListTest, ASymbolInAColourOfItsOwnOnARowIsDrawnInIt) {
  auto cell = table->cellForRowAtIndexPath({0, 0});
  ASSERT_TRUE(cell);
  auto mark = ui::Button::buttonWithType(ui::ButtonType::System);
  mark->setImage(ui::Image::systemImageNamed("circle.fill")
                     ->imageWithTintColor(ui::Color::systemGrayColor())
                     ->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysOriginal));
  mark->setFrame(ui::Rect::make(200, 0, 44, cell->bounds().height()));
  cell->contentView()->addSubview(mark);
  std::string png = testing::TempDir() + "table-own-colour-symbol.png";
  ui::Rect area = mark->convertRectToView(mark->bounds(), window.get());
  ui::Color gray = ui::Color::systemGrayColor().resolvedColorWithTraitCollection(table->traitCollection());
  ui::Color tint = table->tintColor().resolvedColorWithTraitCollection(table->traitCollection());
  EXPECT_TRUE(eventually([&] {
    return presenter.writeSnapshot(*window, png) && shareInColour(png, area, gray) > 0.02 &&
           shareInColour(png, area, tint) == 0;
  })) << shareInColour(png, area, gray) << " gray, " << shareInColour(png, area, tint) << " in the tint";
}

// A table loaded while it had no width yet (a popover's, before its first layout), then placed: GTK
// lists its rows from the top, one under another at the heights its width gives them, not one tall
// row with its text in the middle of the list.
TEST_F(TableListTest, ATableLoadedBeforeItHadAWidthListsItsRowsAtTheirHeightsForItsWidth) {
  books->heightsByWidth = true;
  table->setFrame({{0, 0}, {0, 480}});
  table->reloadData();
  table->layoutIfNeeded();
  table->setFrame({{0, 0}, {360, 480}});
  EXPECT_TRUE(eventually([&] {
    auto texts = shown();
    return texts.size() > 8 && texts[0] == "Shelf 0" && texts[1] == "Book 0" && texts[8] == "Book 7" && cellsInPlace();
  })) << "GTK lists " << shown().size() << " rows; " << misplaced;
  for (std::size_t row = 1; row < 8; ++row) {
    auto cell = table->cellForRowAtIndexPath({0, row}), above = table->cellForRowAtIndexPath({0, row - 1});
    ASSERT_TRUE(cell && above) << "no cell for row " << row;
    auto top = presenter.nativePoint(*cell, {1, 1}), aboveTop = presenter.nativePoint(*above, {1, 1});
    ASSERT_TRUE(top && aboveTop);
    EXPECT_NEAR(top->y - aboveTop->y, 44, 1) << "row " << row;
  }
}

// A footer's title of several lines (the upload screen's instructions) is drawn whole, at either width.
TEST_F(TableListTest, ALongFooterTitleWrapsAndIsDrawnWhole) {
  books->titles.resize(1);
  books->titles[0].resize(2);
  books->footer = "\nhttp://192.168.1.20:8080\n\nPoint a web browser on another computer (Firefox, Chrome, Safari or any "
                  "other) to the address above to transfer documents over the network.\n\nThat computer and this "
                  "computer must be connected to the same network.";
  for (double width : {360.0, 220.0}) {
    table->setFrame({{0, 0}, {width, 480}});
    table->reloadData();
    auto footer = table->rectForFooterInSection(0);
    EXPECT_TRUE(eventually([&] {
      return shows(*books->footer) && cellsInPlace() && presenter.clippedTexts(*table).empty();
    })) << "at " << width << ": footer " << footer.height() << " high; "
        << ::testing::PrintToString(presenter.clippedTexts(*table));
  }
}

TEST_F(TableListTest, ABatchReachesTheListInPlace) {
  books->titles[0].insert(books->titles[0].begin(), "New book");
  table->insertRowsAtIndexPaths({{0, 0}}, ui::TableViewRowAnimation::None);
  EXPECT_TRUE(eventually([&] {
    auto texts = shown();
    return texts.size() > 3 && texts[1] == "New book" && texts[2] == "Book 0" && cellsInPlace();
  }));
}

}  // namespace
