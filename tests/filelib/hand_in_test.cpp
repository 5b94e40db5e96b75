#include <gtest/gtest.h>

#include "filelib/wpjfm_data_center.h"
#include "filelib/wpjfm_file.h"
#include "platform/base/notification_center.h"
#include "platform/ui/application.h"
#include "tests/filelib/filelib_test_support.h"

namespace fs = std::filesystem;

namespace {
std::string contentOf(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
base::URL url(const fs::path& p) { return base::URL::fileURLWithPath(p.string()); }
}  // namespace

TEST(HandIn, FileFromElsewhereIsCopiedAndLeftInPlace) {
  LibraryHome lib;
  auto source = lib.put(lib.home.path() / "Downloads" / "book.chm", "book");
  lib.put(lib.home.path() / "Downloads" / "other.txt");
  auto placed = WPJFMDataCenter::addFileFromOutsideApp(url(source), true);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->path(), (lib.home.documents() / "book.chm").string());
  EXPECT_EQ(contentOf(lib.home.documents() / "book.chm"), "book");
  EXPECT_TRUE(fs::exists(source));  // not the program's folder: nothing there is touched
  EXPECT_TRUE(fs::exists(lib.home.path() / "Downloads" / "other.txt"));
}

TEST(HandIn, IncomingFolderIsMovedFromAndEmptiedAndATakenNameAnswersTheExistingFile) {
  LibraryHome lib;
  fs::path inbox = WPJFMDataCenter::incomingFolderURL().path();
  auto fresh = lib.put(inbox / "fresh.epub", "fresh");
  lib.put(inbox / "stale" / "leftover.tmp");
  auto placed = WPJFMDataCenter::addFileFromOutsideApp(url(fresh), true);
  ASSERT_TRUE(placed);
  EXPECT_EQ(contentOf(placed->path()), "fresh");
  EXPECT_TRUE(fs::exists(inbox));
  EXPECT_TRUE(fs::is_empty(inbox));

  // The name is taken in Documents: the existing file stays unchanged and is the one answered, so the
  // book already in the library opens; the program's copy in the incoming folder goes with the rest.
  auto clash = lib.put(inbox / "fresh.epub", "second");
  lib.put(inbox / "junk.tmp");
  auto existing = WPJFMDataCenter::addFileFromOutsideApp(url(clash), true);
  ASSERT_TRUE(existing);
  EXPECT_EQ(existing->path(), (lib.home.documents() / "fresh.epub").string());
  EXPECT_EQ(contentOf(lib.home.documents() / "fresh.epub"), "fresh");
  EXPECT_TRUE(fs::is_empty(inbox));

  // From elsewhere, a taken name likewise answers the existing file and leaves the source alone.
  auto outside = lib.put(lib.home.path() / "Downloads" / "fresh.epub", "third");
  auto again = WPJFMDataCenter::addFileFromOutsideApp(url(outside));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->path(), (lib.home.documents() / "fresh.epub").string());
  EXPECT_EQ(contentOf(lib.home.documents() / "fresh.epub"), "fresh");
  EXPECT_EQ(contentOf(outside), "third");
}

TEST(HandIn, UnusableNamesAreRefused) {
  LibraryHome lib;
  EXPECT_FALSE(WPJFMDataCenter::addFileFromOutsideApp(*base::URL::URLWithString("file:///")));
  EXPECT_FALSE(WPJFMDataCenter::addFileFromOutsideApp(*base::URL::URLWithString("http://example.com/a.chm")));
  EXPECT_FALSE(WPJFMDataCenter::addFileFromOutsideApp(url(lib.home.path() / "missing.chm")));
  fs::path inbox = WPJFMDataCenter::incomingFolderURL().path();
  EXPECT_FALSE(WPJFMDataCenter::addFileFromOutsideApp(url(inbox / "gone.chm"), true));
  EXPECT_TRUE(fs::is_empty(lib.home.documents()));
}

TEST(HandIn, AFileInAFolderOfItsOwnIsMovedAndOnlyThatFolderIsEmptied) {
  LibraryHome lib;
  fs::path inbox = WPJFMDataCenter::incomingFolderURL().path();
  auto first = lib.put(inbox / "one" / "first.chm", "first");
  lib.put(inbox / "one" / "partial.tmp");
  auto second = lib.put(inbox / "two" / "second.epub", "second");

  // Two files handed in at once: placing the first empties its own folder, never the second's.
  ASSERT_TRUE(WPJFMDataCenter::addFileFromOutsideApp(url(first), true));
  EXPECT_EQ(contentOf(lib.home.documents() / "first.chm"), "first");
  EXPECT_FALSE(fs::exists(inbox / "one"));
  EXPECT_EQ(contentOf(second), "second");

  // Without emptying, a moved file's own folder, empty now, goes too.
  ASSERT_TRUE(WPJFMDataCenter::addFileFromOutsideApp(url(second)));
  EXPECT_EQ(contentOf(lib.home.documents() / "second.epub"), "second");
  EXPECT_TRUE(fs::exists(inbox));
  EXPECT_TRUE(fs::is_empty(inbox));
}

TEST(HandIn, AFileTheProgramWasStartedToOpenIsPlacedWithoutARecord) {
  LibraryHome lib;
  fs::path inbox = WPJFMDataCenter::incomingFolderURL().path();
  auto file = lib.put(inbox / "own" / "started.chm", "started");
  base::NotificationCenter::defaultCenter().post(ui::UIApplicationDidFinishLaunchingNotification, nullptr,
                                                 {{ui::UIApplicationLaunchOptionsURLKey, base::Value(url(file).absoluteString())}});
  EXPECT_EQ(contentOf(lib.home.documents() / "started.chm"), "started");
  // A start without a file places nothing.
  ui::Application::sharedApplication()->didFinishLaunching();
  EXPECT_EQ(std::distance(fs::directory_iterator(lib.home.documents()), {}), 1);
  EXPECT_FALSE(WPJFMFile::fileByFilename("started.chm"));
}
