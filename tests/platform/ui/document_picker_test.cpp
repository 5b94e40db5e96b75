/*
 * Tests the document picker's pick flow. A picker asks for two known archive types and one unknown
 * type, and the tests check which content types it keeps, where a picked file is copied, and when
 * the PickLog delegate hears of a pick or a cancel. present shows the picker from the root
 * controller with animation, then advances the clock one second so the presentation has finished
 * before the test acts.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/app_paths.h"
#include "platform/ui/document_picker_view_controller.h"
#include "tests/support/document_pick_log.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"
#include "tests/support/ui_test.h"

namespace {

using testing_support::PickLog;

class DocumentPickerTest : public testing_support::UITest {
 protected:
  std::shared_ptr<ui::DocumentPickerViewController> present() {
    auto picker = ui::DocumentPickerViewController::initForOpeningContentTypes(
        {"com.microsoft.chm-archive", "org.idpf.epub-container", "com.example.unknown"}, true);
    picker->setDelegate(log);
    root->present(picker, true);
    advance(1);
    return picker;
  }
  std::shared_ptr<ui::ViewController> root = ui::ViewController::init();
  std::shared_ptr<ui::Window> window = showInWindow(root);
  std::shared_ptr<PickLog> log = std::make_shared<PickLog>();
};

TEST_F(DocumentPickerTest, ThePickIsACopyInAFolderOfItsOwnToldAfterThePickerIsGone) {
  testing_support::TempDir dir;
  auto first = dir.path() / "first.epub", second = dir.path() / "second.chm";
  testing_support::writeFile(first, "one");
  testing_support::writeFile(second, "two");

  auto waiting = [] {
    std::error_code ec;
    // The error_code overload gives an empty range if the incoming folder is missing, so the count
    // is zero rather than an exception.
    return std::distance(std::filesystem::directory_iterator(base::AppPaths::incoming(), ec), {});
  };
  const auto before = waiting();
  auto picker = present();
  std::vector<std::string> extensions;
  for (const auto& type : picker->contentTypes()) extensions.push_back(type.extensions.front() + " " + type.mimeType);
  // The unknown type is dropped; the two known types keep their request order, each shown with its
  // first extension and its MIME type.
  EXPECT_EQ(extensions, (std::vector<std::string>{"chm application/vnd.ms-htmlhelp", "epub application/epub+zip"}));

  // A single pick keeps the first file only.
  picker->pickDocumentsAtURLs({base::URL::fileURLWithPath(first.string()), base::URL::fileURLWithPath(second.string())});
  // The delegate hears nothing until the picker has been dismissed.
  EXPECT_TRUE(log->picked.empty());
  advance(1);
  EXPECT_FALSE(root->presentedViewController());
  ASSERT_EQ(log->picked.size(), 1u);
  std::filesystem::path copy = log->picked[0].path();
  EXPECT_EQ(copy.filename(), "first.epub");
  // The copy sits in a subfolder of its own inside incoming, not directly in incoming.
  EXPECT_EQ(copy.parent_path().parent_path(), base::AppPaths::incoming());
  EXPECT_EQ(testing_support::readFile(copy), "one");
  // The original file stays where it was.
  EXPECT_TRUE(std::filesystem::exists(first));
  EXPECT_EQ(waiting(), before + 1);  // the second file was never copied

  // Nothing that can be copied, or giving up, is a cancel.
  present()->pickDocumentsAtURLs({base::URL::fileURLWithPath((dir.path() / "gone.chm").string())});
  advance(1);
  present()->cancel();
  advance(1);
  EXPECT_EQ(log->cancelled, 2);
  EXPECT_EQ(log->picked.size(), 1u);
}

}  // namespace
