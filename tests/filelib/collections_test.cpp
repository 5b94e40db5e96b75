/*
 * Drives the collection screen and the title editor through simulated taps on the file list
 * fixture. It checks the shown rows, the stored orders, the saved context and what the list shows
 * afterward. The fixture's helpers wrap the common gestures: opening the screen from the list's
 * title control, adding a collection through the editor, entering move mode on the first row, and
 * reading back the rows or the stored orders. Each step that presents or dismisses a screen is
 * followed by advance or runTurn, so the presentation and any save have run before the next
 * expectation reads state. The last test drives the editor on its own, over a bare controller
 * rather than the list.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "filelib/file_manager_defaults.h"
#include "filelib/user_selected_collection.h"
#include "filelib/wpjfm_collection.h"
#include "filelib/wpjfm_collection_list_controller.h"
#include "filelib/wpjfm_editor_controller.h"
#include "filelib/wpjfm_presentation.h"
#include "tests/filelib/file_list_test_support.h"

namespace {

class CollectionsTest : public FileListFixture {
 protected:
  // Segment 0 of the list's title control presents the collection screen, and advance(1) lets the
  // presentation finish before presentedScreen looks it up. EXPECT is used because gtest's ASSERT
  // macros cannot appear in a function that returns a value, so callers assert on the returned
  // pointer themselves.
  std::shared_ptr<WPJFMCollectionListController> openCollections() {
    list->titleControl()->simulateTapOnSegment(0);
    advance(1);
    auto screen = presentedScreen<WPJFMCollectionListController>();
    EXPECT_TRUE(screen);
    return screen;
  }
  // The screen's rows: each cell's text and detail, section by section.
  Rows shownRows(const std::shared_ptr<WPJFMCollectionListController>& screen) {
    Rows rows;
    auto table = screen->tableView();
    // Lays out first, so the section and row counts read below match the data as it stands now.
    table->layoutIfNeeded();
    for (std::size_t s = 0; s < table->numberOfSections(); ++s) {
      rows.emplace_back();
      for (std::size_t r = 0; r < table->numberOfRowsInSection(s); ++r) {
        auto cell = table->cellForRowAtIndexPath({s, r});
        std::string text = cell->textLabel()->text();
        // An empty detail adds nothing, so move-mode rows read "Fiction" with no trailing space. A
        // non-empty one is joined by a single space: "All Documents" with detail "2" gives "All
        // Documents 2". A checked row with no detail reads "Poetry ✓".
        if (!cell->detailTextLabel()->text().empty()) text += " " + cell->detailTextLabel()->text();
        if (cell->accessoryType() == ui::TableViewCellAccessoryType::Checkmark) text += " ✓";
        rows.back().push_back(text);
      }
    }
    return rows;
  }
  // Types the text into the editor shown now, over what was there, and taps Done.
  void enterInEditor(const std::string& text) {
    auto editor = presentedScreen<WPJFMEditorController>();
    ASSERT_TRUE(editor);
    auto field = editor->titleField();
    ASSERT_TRUE(field);
    // Clearing first makes the typed text replace the prefilled name in a rename editor rather
    // than being appended to it.
    field->setText("");
    field->simulateTyping(text);
    editor->navigationItem()->rightBarButtonItem()->simulateTap();
    advance(1);
  }
  void addCollectionNamed(const std::shared_ptr<WPJFMCollectionListController>& screen, const std::string& name) {
    // The first toolbar item opens the add editor. Its title, placeholder and footer are checked
    // before the name is entered.
    screen->toolbarItems().front()->simulateTap();
    advance(1);
    auto editor = presentedScreen<WPJFMEditorController>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), "Add Collection");
    EXPECT_EQ(editor->titleField()->placeholder(), "e.g. Medicines, Technologies...");
    EXPECT_EQ(editor->footerTip(), "Use collections to organize documents.");
    enterInEditor(name);
  }
  // In edit mode, the first row chosen and moved: the collection screen in move mode.
  std::shared_ptr<WPJFMCollectionListController> moveFirstRow() {
    // Selecting row 0 in the list's edit mode and tapping the move item presents the collection
    // screen with that one document to move.
    list->editButtonItem()->simulateTap();
    list->tableView()->simulateTapRowAtIndexPath({0, 0});
    list->moveItem()->simulateTap();
    advance(1);
    auto screen = presentedScreen<WPJFMCollectionListController>();
    EXPECT_TRUE(screen);
    return screen;
  }
  std::vector<std::string> ordersByName() {
    std::vector<std::string> out;
    // One "name order" entry per stored collection, in the order collections() returns them. A
    // nameless collection shows an empty name, as " 2".
    for (const auto& c : WPJFMCollection::collections()) out.push_back(c->name().value_or("") + " " + std::to_string(c->order()));
    return out;
  }
};

TEST_F(CollectionsTest, CollectionsAreAddedRenamedReorderedAndDeletedAndTheListFollows) {
  putBook("novel.epub", "a.epub");
  putBook("other.epub", "b.epub");
  showList();
  auto screen = openCollections();
  ASSERT_TRUE(screen);
  EXPECT_FALSE(screen->navigationController()->isToolbarHidden());
  // Before any collection exists only the fixed section is shown. Both counts are 2 because
  // neither book is in a collection.
  EXPECT_EQ(shownRows(screen), (Rows{{"All Documents 2", "Uncollected Documents 2"}}));

  for (const char* name : {"Novels", "Essays", "Poetry"}) addCollectionNamed(screen, name);
  EXPECT_EQ(presentedScreen<WPJFMCollectionListController>(), screen) << "the editor is gone, the screen stays";
  EXPECT_EQ(shownRows(screen), (Rows{{"All Documents 2", "Uncollected Documents 2"}, {"Novels 0", "Essays 0", "Poetry 0"}}));
  // The editor saves each added collection itself, so nothing is pending in the context afterward.
  EXPECT_FALSE(lib.context()->hasChanges());

  // Deleting in edit mode; saved when edit mode ends. The stored choice goes whichever collection went.
  setUserSelectedCollection(WPJFMCollection::collections()[2]);
  // Edit mode takes away the right bar item and shows the rename tip. Row {1, 0} is Novels, while
  // the stored choice is Poetry, yet the choice is still cleared below.
  screen->editButtonItem()->simulateTap();
  EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), nullptr);
  EXPECT_FALSE(screen->renameTipLabel()->isHidden());
  ASSERT_TRUE(screen->tableView()->simulateDeleteRowAtIndexPath({1, 0}));
  runTurn();
  EXPECT_EQ(userSelectedCollection(), nullptr);
  EXPECT_EQ(shownRows(screen)[1], (std::vector<std::string>{"Essays 0", "Poetry 0"}));
  // Leaving edit mode puts back the screen's own right item and saves the deletion, as the
  // hasChanges check shows.
  screen->editButtonItem()->simulateTap();
  runTurn();
  EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), screen->rightBarButtonItem());
  EXPECT_FALSE(lib.context()->hasChanges());

  // A new collection follows the largest order: the count (2) would repeat Poetry's.
  addCollectionNamed(screen, "Drama");
  EXPECT_EQ(ordersByName(), (std::vector<std::string>{"Essays 1", "Poetry 2", "Drama 3"}));

  // Dragging Essays from the top to the bottom: the others move up, and no order repeats.
  screen->editButtonItem()->simulateTap();
  // Because the screen is left in edit mode, the simulated drag is accepted. The orders 1 to 3 are
  // reused as they were rather than renumbered from 0.
  ASSERT_TRUE(screen->tableView()->simulateMoveRowAtIndexPath({1, 0}, {1, 2}));
  runTurn();
  EXPECT_EQ(ordersByName(), (std::vector<std::string>{"Poetry 1", "Drama 2", "Essays 3"}));
  // Every detail count is 0 because no document has been put into a collection yet.
  EXPECT_EQ(shownRows(screen)[1], (std::vector<std::string>{"Poetry 0", "Drama 0", "Essays 0"}));

  // Renaming to the same name changes nothing; to a new one keeps the documents and the place, and the
  // list then shows the collection under its new name.
  WPJFMCollection::collections()[0]->addFile(record("a.epub"));
  ASSERT_TRUE(lib.context()->save());
  // The screen is still in edit mode from the drag, so tapping a collection row opens the rename
  // editor prefilled with its name instead of choosing the row. A finished rename leaves edit
  // mode, as checked below.
  screen->tableView()->simulateTapRowAtIndexPath({1, 0});
  advance(1);
  auto editor = presentedScreen<WPJFMEditorController>();
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->title(), "Rename Collection");
  EXPECT_EQ(editor->titleField()->text(), "Poetry");
  // The same name leaves the stored name as it was and dismisses only the editor.
  enterInEditor("Poetry");
  EXPECT_EQ(presentedScreen<WPJFMCollectionListController>(), screen);
  EXPECT_EQ(WPJFMCollection::collections()[0]->name(), "Poetry");
  screen->tableView()->simulateTapRowAtIndexPath({1, 0});
  advance(1);
  // Surrounding spaces are trimmed: "  Verse " is stored as "Verse", and the order 1 and the
  // single document stay with it.
  enterInEditor("  Verse ");
  EXPECT_EQ(presentedScreen<WPJFMCollectionListController>(), screen);
  EXPECT_FALSE(screen->isEditing());
  EXPECT_EQ(ordersByName(), (std::vector<std::string>{"Verse 1", "Drama 2", "Essays 3"}));
  EXPECT_EQ(WPJFMCollection::collections()[0]->files().size(), 1u);
  ASSERT_TRUE(list->collection());
  EXPECT_EQ(list->collection()->name(), "Verse");
  EXPECT_EQ(list->title(), "Verse");
  EXPECT_EQ(shownFiles(), std::vector<std::string>{"a.epub"});
  EXPECT_EQ(userSelectedCollection(), list->collection());
  // Uncollected drops from 2 to 1 because a.epub now sits in Verse.
  EXPECT_EQ(shownRows(screen), (Rows{{"All Documents 2", "Uncollected Documents 1"}, {"Verse 1", "Drama 0", "Essays 0"}}));

  // Choosing a row closes the screen and shows its documents.
  screen->tableView()->simulateTapRowAtIndexPath({0, 1});
  advance(1);
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  EXPECT_EQ(list->collection(), nullptr);
  EXPECT_EQ(list->nonCollectionType(), 1);
  EXPECT_EQ(WPJFileManagerDefaults().nonCollectionType(), 1);
  EXPECT_EQ(list->title(), "Uncollected Documents");
  EXPECT_EQ(shownFiles(), std::vector<std::string>{"b.epub"});
  EXPECT_EQ(userSelectedCollection(), nullptr);
}

TEST_F(CollectionsTest, MoveModeMovesTheChosenDocumentsAndRemoveFromCollectionShowsAll) {
  putBook("novel.epub", "a.epub");
  putBook("other.epub", "b.epub");
  auto fiction = addCollection(lib, "Fiction", 0);
  addCollection(lib, "Poetry", 1);
  showList();
  // a.epub starts in Fiction, and b.epub is in no collection.
  fiction->addFile(record("a.epub"));
  ASSERT_TRUE(lib.context()->save());
  runTurn();

  // Two documents: no check mark, the shortcuts become "Remove From Collection".
  list->editButtonItem()->simulateTap();
  list->tableView()->simulateTapRowAtIndexPath({0, 0});
  list->tableView()->simulateTapRowAtIndexPath({1, 0});
  list->moveItem()->simulateTap();
  advance(1);
  auto screen = presentedScreen<WPJFMCollectionListController>();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->navigationItem()->prompt(), "Move these documents to a new collection.");
  // a.epub sits in Fiction, yet no row is checked because two documents are being moved.
  EXPECT_EQ(shownRows(screen), (Rows{{"Remove From Collection"}, {"Fiction", "Poetry"}}));
  // Row {1, 1} is Poetry. Both documents move there, the screen closes, the list leaves edit mode
  // and shows Poetry, and the move is already saved.
  screen->tableView()->simulateTapRowAtIndexPath({1, 1});
  advance(1);
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  EXPECT_EQ(record("a.epub")->collection()->name(), "Poetry");
  EXPECT_EQ(record("b.epub")->collection()->name(), "Poetry");
  EXPECT_FALSE(list->isEditing());
  EXPECT_EQ(list->title(), "Poetry");
  EXPECT_EQ(shownFiles(), (std::vector<std::string>{"a.epub", "b.epub"}));
  EXPECT_FALSE(lib.context()->hasChanges());

  // One document: its collection carries the check mark; taking it out of every collection shows all.
  screen = moveFirstRow();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->navigationItem()->prompt(), "Move this document to a new collection.");
  EXPECT_EQ(shownRows(screen), (Rows{{"Remove From Collection"}, {"Fiction", "Poetry ✓"}}));
  // Row {0, 0} is "Remove From Collection". It clears a.epub's collection, and the list falls back
  // to All Documents rather than staying on Poetry.
  screen->tableView()->simulateTapRowAtIndexPath({0, 0});
  advance(1);
  EXPECT_EQ(record("a.epub")->collection(), nullptr);
  EXPECT_EQ(list->collection(), nullptr);
  EXPECT_EQ(list->title(), "All Documents");
  EXPECT_EQ(shownFiles(), (std::vector<std::string>{"a.epub", "b.epub"}));

  // One document in no collection: nothing is checked.
  screen = moveFirstRow();
  ASSERT_TRUE(screen);
  EXPECT_EQ(shownRows(screen), (Rows{{"Remove From Collection"}, {"Fiction", "Poetry"}}));
}

TEST_F(CollectionsTest, TheTitleEditorRefusesBlanksAndKeepsTheFileExtension) {
  // Each case lists the typed name, the original filename, and the result. The original's
  // extension is appended unless the typed name already ends with it, so "Novel.epub" over
  // "Book.chm" gives "Novel.epub.chm". An original with no extension, as "README", or only a
  // leading dot, as ".hidden", adds nothing.
  struct Case {
    std::string entered, original, kept;
  } cases[] = {
      {"Novel", "Book.chm", "Novel.chm"},          {"Novel.chm", "Book.chm", "Novel.chm"},
      {"Novel.epub", "Book.chm", "Novel.epub.chm"}, {"Notes", "README", "Notes"},
      {"Notes", ".hidden", "Notes"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WPJFMEditorController::filenameKeepingExtension(c.entered, c.original), c.kept) << c.entered;

  auto base = ui::ViewController::init();
  window = showInWindow(base);
  // finished records every call to the should-finish handler, and answer is what the handler
  // returns. This lets the test refuse one Done and accept the next.
  std::vector<std::pair<std::string, std::optional<std::string>>> finished;
  bool answer = false;
  // Builds an editor for "Old Title", with a filename field only when a filename is given,
  // installs the recording handler, and presents it inside a navigation controller over base.
  auto open = [&](std::optional<std::string> filename) {
    auto editor = WPJFMEditorController::initWithTitleToEditFilenameToEdit("Old Title", std::move(filename));
    editor->setShouldFinishHanlder([&](const std::string& title, const std::optional<std::string>& name) {
      finished.emplace_back(title, name);
      return answer;
    });
    WPJFMPresentInNavigationController(base, editor, true);
    advance(1);
    return editor;
  };
  // Reads the alert presented over the editor's navigation controller as "title: message" and taps
  // its Dismiss action. It returns an empty text when no alert is there.
  auto alertOver = [&](const std::shared_ptr<ui::ViewController>& editor) {
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(editor->navigationController()->presentedViewController());
    std::string text = alert ? alert->title() + ": " + alert->message() : "";
    if (alert) alert->simulateTapActionWithTitle("Dismiss");
    advance(1);
    return text;
  };

  auto editor = open("Book.chm");
  ASSERT_TRUE(editor->titleField() && editor->filenameField());
  // With a filename field, the title field starts as first responder and its return key is Next,
  // not Done.
  EXPECT_EQ(editor->titleField()->window()->firstResponder(), editor->titleField());
  EXPECT_EQ(editor->titleField()->returnKeyType(), ui::ReturnKeyType::Next);
  // The title's return key moves on to the file name, whose return key wants a text.
  EXPECT_FALSE(editor->titleField()->simulateReturn());
  EXPECT_EQ(editor->filenameField()->window()->firstResponder(), editor->filenameField());
  editor->filenameField()->setText("");
  EXPECT_FALSE(editor->filenameField()->simulateReturn());

  // The blank check ignores spaces: a title of "   " and a filename of " " each count as blank,
  // and the handler is not called for either.
  editor->titleField()->setText("   ");
  editor->filenameField()->setText("Novel");
  editor->done();
  EXPECT_EQ(alertOver(editor), "Error: Title or filename can't be blank.");
  editor->titleField()->setText(" New Title ");
  editor->filenameField()->setText(" ");
  editor->done();
  EXPECT_EQ(alertOver(editor), "Error: Title or filename can't be blank.");
  EXPECT_TRUE(finished.empty());

  // A handler that says no keeps the editor; one that says yes closes it.
  editor->filenameField()->setText("Novel.epub");
  // With answer false the editor stays presented. The handler still receives the trimmed title
  // "New Title" and the filename "Novel.epub" with ".chm" from "Book.chm" appended.
  editor->done();
  advance(1);
  EXPECT_EQ(base->presentedViewController(), editor->navigationController());
  answer = true;
  editor->done();
  advance(1);
  EXPECT_EQ(base->presentedViewController(), nullptr);
  // The refused call and the accepted call both appear, with the same arguments.
  EXPECT_EQ(finished, (std::vector<std::pair<std::string, std::optional<std::string>>>{{"New Title", "Novel.epub.chm"},
                                                                                        {"New Title", "Novel.epub.chm"}}));

  // A title alone: its own message; Cancel closes without asking.
  finished.clear();
  // Without a filename the editor has one section, and the title's return key is Done.
  editor = open(std::nullopt);
  EXPECT_EQ(editor->tableView()->numberOfSections(), 1u);
  EXPECT_EQ(editor->titleField()->returnKeyType(), ui::ReturnKeyType::Done);
  editor->titleField()->setText("");
  EXPECT_FALSE(editor->titleField()->simulateReturn());  // offered for an empty title too: it runs Done
  EXPECT_EQ(alertOver(editor), "Error: Title can't be blank.");
  // The left bar item cancels: the editor closes and the handler is never called.
  editor->navigationItem()->leftBarButtonItem()->simulateTap();
  advance(1);
  EXPECT_EQ(base->presentedViewController(), nullptr);
  EXPECT_TRUE(finished.empty());
}

}  // namespace
