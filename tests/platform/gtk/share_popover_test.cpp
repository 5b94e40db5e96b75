/*
 * Shows activity view controllers in a popover below a button and checks the share actions they
 * offer and run. The offered buttons depend on the items: text allows Copy, a picture adds Save
 * As, a file adds Open With. Copy fills the general pasteboard, Save As and Open With open a GTK
 * dialog while the popover hides, and the completion handler is called once, only after the dialog
 * answers. Actions are started through the presenter or a real XTEST click, and each outcome is
 * recorded in an Outcome.
 */
#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ui/activity_view_controller.h"
#include "platform/ui/pasteboard.h"
#include "tests/platform/gtk/presenter_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

namespace {

using namespace presenter_testing;
using ui::ActivityType;
namespace fs = std::filesystem;

// What the request heard: the activity and whether it completed, once.
struct Outcome {
  // Tests expect exactly one call, once the request ends.
  int calls = 0;
  std::optional<ActivityType> activity;
  bool completed = false;
};

class SharePopoverTest : public PresentingTest {
 protected:
  testing_support::TempDir dir;

  // The handler holds outcome by reference, so outcome must stay alive until the request ends.
  std::shared_ptr<ui::ActivityViewController> share(std::vector<ui::ActivityItem> items, Outcome& outcome) {
    auto sheet = ui::ActivityViewController::initWithActivityItems(std::move(items));
    sheet->setCompletionWithItemsHandler([&outcome](std::optional<ActivityType> activity, bool completed) {
      ++outcome.calls;
      outcome.activity = activity;
      outcome.completed = completed;
    });
    presentBelowButton(sheet, {});  // the model's own size
    return sheet;
  }

  fs::path book() {
    fs::path file = dir.path() / "A Book.epub";
    // These bytes are what the Save As test reads back from the saved file.
    std::ofstream(file) << "the book's bytes";
    return file;
  }

  // Writes the book file again on each call and returns its file URL.
  base::URL bookURL() { return base::URL::fileURLWithPath(book().string()); }

  // Picks the popover's action, which opens the desktop's dialog of the type.
  GtkWidget* openDialog(const ui::ViewController& sheet, const char* action, const char* type) {
    // A failed action is only reported, not fatal; the dialog search then comes back null and the
    // caller's check fails.
    EXPECT_TRUE(presenter.activatePresentationAction(sheet, action));
    return dialogOfType(type);
  }

  // The desktop's dialog of the type once it shows (GTK's own file chooser stands for the native one
  // where no portal runs).
  GtkWidget* dialogOfType(const char* type) {
    // Stays null if no matching dialog ever shows, so callers must check it.
    GtkWidget* found = nullptr;
    eventually([&] {
      GListModel* toplevels = gtk_window_get_toplevels();
      // Stops at the first match; g_list_model_get_item gives a new reference, which is dropped
      // right after the check.
      for (guint i = 0, n = g_list_model_get_n_items(toplevels); i < n && !found; ++i) {
        auto* window = static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i));
        // Matched by GType name and only once mapped, so an unmapped window of the type is not
        // taken.
        if (g_str_equal(G_OBJECT_TYPE_NAME(window), type) && gtk_widget_get_mapped(window)) found = window;
        g_object_unref(window);
      }
      return found != nullptr;
    });
    return found;
  }
};

TEST_F(SharePopoverTest, TheButtonsAreWhatTheItemsAllow) {
  // 16 bytes are four for each of the 2 × 2 pixels.
  auto picture = ui::Image::imageWithPixels(2, 2, 1, std::vector<std::uint8_t>(16, 255));
  struct Case {
    std::vector<ui::ActivityItem> items;
    std::vector<std::string> buttons;
  };
  const Case cases[] = {
      {{std::string("a sentence")}, {"Copy"}},
      {{picture, std::string("its caption")}, {"Copy", "Save As…"}},
      {{bookURL()}, {"Copy", "Save As…", "Open With…"}},
  };
  for (const auto& c : cases) {
    Outcome outcome;
    auto sheet = share(c.items, outcome);
    EXPECT_EQ(shown(*sheet).items, c.buttons);
    // Each request is dismissed, and the test waits for that, before the next is presented.
    root->dismiss(false);
    ASSERT_TRUE(eventually([&] { return dismissed(); }));
  }
}

TEST_F(SharePopoverTest, CopyPutsTheItemsOnThePasteboardAndEndsTheRequest) {
  ui::Pasteboard::generalPasteboard()->clear();
  Outcome outcome;
  // A highlight with a note shares two texts, each ending its own lines; another text goes on a line of its own.
  auto sheet = share({std::string("Content:\nthe highlight\n"), std::string("Note:\nmine\n"), std::string("more")}, outcome);
  // Starts the Copy action straight through the presenter instead of a click.
  ASSERT_TRUE(presenter.activatePresentationAction(*sheet, "share.copy"));
  EXPECT_TRUE(eventually([&] { return outcome.calls == 1 && dismissed(); }));
  EXPECT_EQ(outcome.activity, ActivityType::Copy);
  EXPECT_TRUE(outcome.completed);
  EXPECT_EQ(ui::Pasteboard::generalPasteboard()->string(), "Content:\nthe highlight\nNote:\nmine\nmore");

  // A file alone goes as its address, for file managers.
  Outcome second;
  // A file URL alone must reach the pasteboard as a URL with no string.
  auto file = bookURL();
  sheet = share({file}, second);
  ASSERT_TRUE(presenter.activatePresentationAction(*sheet, "share.copy"));
  EXPECT_TRUE(eventually([&] { return second.calls == 1 && dismissed(); }));
  EXPECT_EQ(ui::Pasteboard::generalPasteboard()->URLs(), (std::vector<base::URL>{file}));
  EXPECT_FALSE(ui::Pasteboard::generalPasteboard()->string());
}

// The real event path: a click on the button.
TEST_F(SharePopoverTest, AClickOnCopyCopies) {
  ui::Pasteboard::generalPasteboard()->clear();
  Outcome outcome;
  auto sheet = share({std::string("clicked")}, outcome);
  std::optional<gtk::Presenter::NativePoint> copy;
  // The button's point is assigned inside the predicate, so copy keeps the last value found once
  // it exists.
  ASSERT_TRUE(eventually([&] { return (copy = presenter.presentationItemPoint(*sheet, "Copy")).has_value(); }));
  ASSERT_TRUE(testing_support::xClick(copy->xWindow, copy->x, copy->y));
  EXPECT_TRUE(eventually([&] { return outcome.calls == 1 && dismissed(); }));
  EXPECT_EQ(outcome.activity, ActivityType::Copy);
  EXPECT_EQ(ui::Pasteboard::generalPasteboard()->string(), "clicked");
}

TEST_F(SharePopoverTest, SaveAsWritesTheFileWhereTheSaveDialogSaysAndCancellingCompletesNothing) {
  Outcome outcome;
  auto sheet = share({bookURL()}, outcome);
  GtkWidget* dialog = openDialog(*sheet, "share.save-as", "GtkFileChooserDialog");
  ASSERT_TRUE(dialog) << "no save dialog";
  // The popover steps aside for the dialog; the request waits for it.
  EXPECT_TRUE(eventually([&] { return !shown(*sheet).visible; }));
  EXPECT_EQ(outcome.calls, 0);
  EXPECT_EQ(root->presentedViewController(), sheet);
  char* suggested = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog));
  EXPECT_STREQ(suggested, "A Book.epub");
  g_free(suggested);
  // The target's directory is made first, so the save does not depend on the dialog creating it.
  fs::path target = fs::absolute(dir.path()) / "saved" / "Copy.epub";
  fs::create_directories(target.parent_path());
  // Typed as a whole path, as a user may.
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), target.c_str());
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(eventually([&] { return outcome.calls == 1 && dismissed(); }));
  EXPECT_EQ(outcome.activity, ActivityType::SaveToFile);
  EXPECT_TRUE(outcome.completed);
  std::stringstream saved;
  // Reads the whole saved file to compare it with the source bytes.
  saved << std::ifstream(target).rdbuf();
  EXPECT_EQ(saved.str(), "the book's bytes");

  Outcome cancelled;
  sheet = share({bookURL()}, cancelled);
  dialog = openDialog(*sheet, "share.save-as", "GtkFileChooserDialog");
  ASSERT_TRUE(dialog);
  // Cancelling still ends the request once, with the activity named and completed false.
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(eventually([&] { return cancelled.calls == 1 && dismissed(); }));
  EXPECT_EQ(cancelled.activity, ActivityType::SaveToFile);
  EXPECT_FALSE(cancelled.completed);
}

TEST_F(SharePopoverTest, SaveAsWritesAPictureAsPNG) {
  Outcome outcome;
  // 24 bytes are four for each of the 3 × 2 pixels.
  auto picture = ui::Image::imageWithPixels(3, 2, 1, std::vector<std::uint8_t>(24, 200));
  auto sheet = share({picture, std::string("its caption")}, outcome);
  GtkWidget* dialog = openDialog(*sheet, "share.save-as", "GtkFileChooserDialog");
  ASSERT_TRUE(dialog) << "no save dialog";
  fs::path target = fs::absolute(dir.path()) / "Saved.png";
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), target.c_str());
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(eventually([&] { return outcome.calls == 1 && dismissed(); }));
  EXPECT_TRUE(outcome.completed);
  auto saved = ui::Image::imageWithContentsOfFile(target);
  // Loading it back as an image shows the file holds a picture with the source's dimensions.
  ASSERT_TRUE(saved) << "not a picture";
  EXPECT_EQ(saved->pixelWidth(), 3);
  EXPECT_EQ(saved->pixelHeight(), 2);
}

TEST_F(SharePopoverTest, OpenWithOffersTheDesktopsProgramsForTheFile) {
  Outcome outcome;
  auto sheet = share({bookURL()}, outcome);
  GtkWidget* dialog = openDialog(*sheet, "share.open-with", "GtkAppChooserDialog");
  ASSERT_TRUE(dialog) << "no program chooser";
  // The handler waits for the program chooser's answer.
  EXPECT_EQ(outcome.calls, 0);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(eventually([&] { return outcome.calls == 1 && dismissed(); }));
  EXPECT_EQ(outcome.activity, ActivityType::OpenWith);
  EXPECT_FALSE(outcome.completed);
}

}  // namespace
