/*
 * Checks that a document picker presented by the model becomes GTK's file chooser, and that the
 * chooser's answers reach the picker's delegate. present() builds a picker for the CHM and EPUB
 * content types, makes the shared PickLog its delegate and presents it from the fixture's root
 * screen. chooser() and gone() poll the presenter's mirror of the dialog. The tests answer the
 * dialog through the presenter's select and respond calls, then check what the log heard.
 */
#include <filesystem>

#include "platform/base/app_paths.h"
#include "platform/ui/document_picker_view_controller.h"
#include "tests/platform/gtk/presenter_fixture.h"
#include "tests/support/document_pick_log.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using namespace presenter_testing;

// A document picker presented by the model is the desktop's file chooser (GTK's own dialog here:
// the test's display has no portal), answered the way its buttons answer it.
class DocumentPickerTest : public PresentingTest {
 protected:
  // Records the URLs the delegate was handed and how many times it was told of a cancel.
  std::shared_ptr<testing_support::PickLog> log = std::make_shared<testing_support::PickLog>();

  std::shared_ptr<ui::DocumentPickerViewController> present(bool multiple) {
    auto picker = ui::DocumentPickerViewController::initForOpeningContentTypes(
        {"com.microsoft.chm-archive", "org.idpf.epub-container"}, true);
    picker->setAllowsMultipleSelection(multiple);
    picker->setDelegate(log);
    root->present(picker, true);
    return picker;
  }
  // Before the presenter has a dialog, this falls back to a default state whose visible is false,
  // so polling needs no null check.
  gtk::Presenter::FileChooserState chooser(const ui::DocumentPickerViewController& picker) {
    return presenter.documentPickerState(picker).value_or(gtk::Presenter::FileChooserState{});
  }
  // Holds only when all three are gone: the model's presented screen, the presenter's state for
  // the picker, and any chooser on screen.
  bool gone(const ui::DocumentPickerViewController& picker) {
    return !root->presentedViewController() && !presenter.documentPickerState(picker) &&
           !presenter.isShowingFileChooser();
  }
};

TEST_F(DocumentPickerTest, TheChosenBookReachesTheDelegateAsACopy) {
  testing_support::TempDir dir;
  auto book = dir.path() / "Moby Dick.epub";
  testing_support::writeFile(book, "a book");
  auto picker = present(true);
  ASSERT_TRUE(eventually([&] { return chooser(*picker).visible; })) << "no file chooser appeared";
  auto state = chooser(*picker);
  EXPECT_TRUE(state.modal);
  EXPECT_TRUE(state.transientForWindow);
  EXPECT_TRUE(state.selectMultiple);
  EXPECT_EQ(state.filters, (std::vector<std::string>{"Books", "CHM", "EPUB"}));
  // The window shows no sheet of the picker's own under the chooser.
  EXPECT_FALSE(this->state(*picker->view()).visible);

  // The test waits for the chooser to report the book as selected before accepting, so the accept
  // carries that selection.
  ASSERT_TRUE(presenter.selectInDocumentPicker(*picker, book.string()));
  ASSERT_TRUE(eventually([&] { return chooser(*picker).selected == std::vector<std::string>{book.string()}; }))
      << "the chooser did not select the book";
  ASSERT_TRUE(presenter.respondToDocumentPicker(*picker, true));
  ASSERT_TRUE(eventually([&] { return !log->picked.empty(); })) << "the pick did not reach the delegate";
  EXPECT_TRUE(eventually([&] { return gone(*picker); }));
  ASSERT_EQ(log->picked.size(), 1u);
  EXPECT_EQ(log->cancelled, 0);
  // The delegate receives a copy placed one folder below the incoming directory, so the copy's
  // grandparent is that directory and the file name is kept.
  std::filesystem::path copy = log->picked[0].path();
  EXPECT_EQ(copy.filename(), "Moby Dick.epub");
  EXPECT_EQ(copy.parent_path().parent_path(), base::AppPaths::incoming());
  EXPECT_EQ(testing_support::readFile(copy), "a book");
  EXPECT_TRUE(std::filesystem::exists(book));  // the user's file stays where it is
}

TEST_F(DocumentPickerTest, CancellingTheChooserCancelsThePickerOnce) {
  auto picker = present(false);
  ASSERT_TRUE(eventually([&] { return chooser(*picker).visible; })) << "no file chooser appeared";
  EXPECT_FALSE(chooser(*picker).selectMultiple);
  ASSERT_TRUE(presenter.respondToDocumentPicker(*picker, false));
  ASSERT_TRUE(eventually([&] { return gone(*picker); })) << "the picker stayed";
  // A short run gives any second cancel time to arrive, so a count of exactly one shows the cancel
  // came once.
  RunLoop::main().runFor(0.2);
  EXPECT_EQ(log->cancelled, 1);
  EXPECT_TRUE(log->picked.empty());
}

TEST_F(DocumentPickerTest, APickerTheModelDismissesTakesItsChooserAway) {
  auto picker = present(false);
  ASSERT_TRUE(eventually([&] { return chooser(*picker).visible; })) << "no file chooser appeared";
  root->dismiss(false);
  EXPECT_TRUE(eventually([&] { return gone(*picker); })) << "the chooser stayed after the picker went";
  // Any cancel sent after the model's own dismissal would show up here as a count above zero.
  RunLoop::main().runFor(0.2);
  EXPECT_EQ(log->cancelled, 0);  // no answer from a chooser closed by the program
}

}  // namespace
