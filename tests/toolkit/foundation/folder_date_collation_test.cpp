/*
 * Checks four groups of foundation helpers against the platform. The app folder URLs must match
 * base::AppPaths, and the documents URL must end in a slash. The skip-backup marker must be a
 * one-byte extended attribute holding 1. Short date text must read Today, Yesterday or a numeric
 * date, each followed by the time. Collation must file names into letter sections with "#" last.
 * The date test sets LANGUAGE to English, formats on a new thread and then puts the variable back
 * as it was.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <regex>
#include <thread>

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
  // Setting the attribute fails where the file system has no user extended attributes, so the test
  // skips there and the check below only runs after a successful write.
  if (!set) GTEST_SKIP() << "this file system refuses user attributes";
  EXPECT_EQ(base::files::extendedAttribute(file, "user.com.apple.MobileBackup"), (std::vector<std::uint8_t>{1}));
  // A path with no file behind it gives false.
  EXPECT_FALSE(addSkipBackupAttributeToItemAtURL(base::URL::fileURLWithPath("/nonexistent/file")));
}

TEST(Dates, RelativeShortText) {
  // Noon of a day in local time, days from today (mktime normalises the day of the month).
  auto noon = [](int days) {
    std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    day.tm_mday += days;
    day.tm_hour = 12;
    day.tm_min = 34;
    day.tm_sec = 0;
    // With tm_isdst at -1, mktime decides daylight saving itself, and an out-of-range day rolls
    // over: noon(-1) on the 1st of March gives the last day of February at 12:34.
    day.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&day));
  };
  // The old value is kept so it can be restored after the thread ends, or removed again if it was
  // unset.
  const char* previous = std::getenv("LANGUAGE");
  std::string saved = previous ? previous : "";
  ::setenv("LANGUAGE", "en", 1);
  // A fresh thread makes its own formatter, in the language just set.
  std::thread([&] {
    // Two calls on the same thread must return the very same object.
    EXPECT_EQ(&wpj_cachedFormatter(), &wpj_cachedFormatter());
    std::string today = wpj_stringFromDate(noon(0)), yesterday = wpj_stringFromDate(noon(-1));
    std::string older = wpj_stringFromDate(noon(-10));
    // ICU puts a narrow no-break space before "PM".
    const std::string time = ", 12:34(\xE2\x80\xAF| )?PM";
    EXPECT_TRUE(std::regex_match(today, std::regex("Today" + time))) << today;
    EXPECT_TRUE(std::regex_match(yesterday, std::regex("Yesterday" + time))) << yesterday;
    // Ten days back is neither Today nor Yesterday, so it must be a short numeric date such as
    // 3/7/24 followed by the time.
    EXPECT_TRUE(std::regex_match(older, std::regex("\\d{1,2}/\\d{1,2}/\\d{2}" + time))) << older;
  }).join();
  if (previous) ::setenv("LANGUAGE", saved.c_str(), 1);
  else ::unsetenv("LANGUAGE");
}

TEST(Collation, LettersThenHashLast) {
  const auto& titles = wpj_collationSectionTitles();
  ASSERT_GT(titles.size(), 1u);
  EXPECT_EQ(titles.back(), "#");
  // Titles that do not begin with a letter, including the empty string, fall into the "#" section.
  EXPECT_EQ(wpj_collationTitle("#1 Book"), "#");
  EXPECT_EQ(wpj_collationTitle("123"), "#");
  EXPECT_EQ(wpj_collationTitle(""), "#");
  EXPECT_LT(wpj_collationSectionIndex("apple"), wpj_collationSectionIndex("zebra"));
  // Case is ignored, so "apple" and "Avocado" share one section.
  EXPECT_EQ(wpj_collationTitle("apple"), wpj_collationTitle("Avocado"));
}
