#include <gtest/gtest.h>

#include "filelib/wpjfm_data_center.h"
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

TEST(HandIn, IncomingFolderIsMovedFromAndEmptiedButKeepsWhatCouldNotBePlaced) {
  LibraryHome lib;
  fs::path inbox = WPJFMDataCenter::incomingFolderURL().path();
  auto fresh = lib.put(inbox / "fresh.epub", "fresh");
  lib.put(inbox / "stale" / "leftover.tmp");
  auto placed = WPJFMDataCenter::addFileFromOutsideApp(url(fresh), true);
  ASSERT_TRUE(placed);
  EXPECT_EQ(contentOf(placed->path()), "fresh");
  EXPECT_TRUE(fs::exists(inbox));
  EXPECT_TRUE(fs::is_empty(inbox));

  // The name is taken in Documents: nothing is replaced, the caller gets none, the file stays.
  auto clash = lib.put(inbox / "fresh.epub", "second");
  lib.put(inbox / "junk.tmp");
  EXPECT_FALSE(WPJFMDataCenter::addFileFromOutsideApp(url(clash), true));
  EXPECT_EQ(contentOf(lib.home.documents() / "fresh.epub"), "fresh");
  EXPECT_EQ(contentOf(clash), "second");
  EXPECT_FALSE(fs::exists(inbox / "junk.tmp"));
}

TEST(HandIn, UnusableNamesAreRefused) {
  LibraryHome lib;
  EXPECT_FALSE(WPJFMDataCenter::addFileFromOutsideApp(*base::URL::URLWithString("file:///")));
  EXPECT_FALSE(WPJFMDataCenter::addFileFromOutsideApp(*base::URL::URLWithString("http://example.com/a.chm")));
  EXPECT_FALSE(WPJFMDataCenter::addFileFromOutsideApp(url(lib.home.path() / "missing.chm")));
  EXPECT_TRUE(fs::is_empty(lib.home.documents()) || !fs::exists(lib.home.documents() / "missing.chm"));
}
