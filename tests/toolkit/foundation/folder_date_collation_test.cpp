#include <gtest/gtest.h>

#include <fstream>

#include "platform/base/app_paths.h"
#include "platform/base/file_helpers.h"
#include "toolkit/foundation/collation.h"
#include "toolkit/foundation/date_extensions.h"
#include "toolkit/foundation/folder_extensions.h"

TEST(Folders, DirectoryURLsUnderTheHome) {
  EXPECT_EQ(wpj_appDocumentURL().path(), base::AppPaths::documents().string());
  EXPECT_EQ(wpj_appDocumentURL().absoluteString().back(), '/');
  EXPECT_EQ(wpj_appLibraryURL().path(), base::AppPaths::library().string());
  EXPECT_EQ(wpj_appCachesURL().path(), base::AppPaths::caches().string());
  EXPECT_EQ(wpj_appTempURL().path(), base::AppPaths::temporary().string());
}

TEST(Folders, SkipBackupAttributeIsOneByteOne) {
  auto file = base::AppPaths::documents() / "book.chm";
  std::ofstream(file) << "x";
  bool set = addSkipBackupAttributeToItemAtURL(base::URL::fileURLWithPath(file.string()));
  if (!set) GTEST_SKIP() << "this file system refuses user attributes";
  EXPECT_EQ(base::files::extendedAttribute(file, "user.com.apple.MobileBackup"), (std::vector<std::uint8_t>{1}));
  EXPECT_FALSE(addSkipBackupAttributeToItemAtURL(base::URL::fileURLWithPath("/nonexistent/file")));
}

TEST(Dates, RelativeShortText) {
  std::string now = wpj_stringFromDate(std::chrono::system_clock::now());
  EXPECT_FALSE(now.empty());
  EXPECT_EQ(&wpj_cachedFormatter(), &wpj_cachedFormatter());
}

TEST(Collation, LettersThenHashLast) {
  const auto& titles = wpj_collationSectionTitles();
  ASSERT_GT(titles.size(), 1u);
  EXPECT_EQ(titles.back(), "#");
  EXPECT_EQ(wpj_collationTitle("#1 Book"), "#");
  EXPECT_EQ(wpj_collationTitle("123"), "#");
  EXPECT_EQ(wpj_collationTitle(""), "#");
  EXPECT_LT(wpj_collationSectionIndex("apple"), wpj_collationSectionIndex("zebra"));
  EXPECT_EQ(wpj_collationTitle("apple"), wpj_collationTitle("Avocado"));
}
