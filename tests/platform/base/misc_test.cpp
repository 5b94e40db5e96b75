/*
 * Tests a set of small base utilities, each in its own test: MD5, UUIDs, application paths, moving
 * and capped reading of files, the size-limited Cache, Error and Exception text, right-to-left
 * language detection and the single-holder ProgramLock. Tests that touch the disk work under a
 * TempDir or a TempHome.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

#include "platform/base/app_paths.h"
#include "platform/base/cache.h"
#include "platform/base/digest.h"
#include "platform/base/error.h"
#include "platform/base/file_helpers.h"
#include "platform/base/locale.h"
#include "platform/base/program_lock.h"
#include "platform/base/uuid.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;

// Each byte becomes two lowercase hex digits, high nibble first; for example, 0xd4 gives "d4".
static std::string hex(const std::array<std::uint8_t, 16>& d) {
  static const char* k = "0123456789abcdef";
  std::string s;
  for (auto b : d) s += {k[b >> 4], k[b & 15]};
  return s;
}

TEST(Digest, MD5MatchesRFC1321Vectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [in, out] : vectors) EXPECT_EQ(hex(base::md5(in)), out) << in;
}

TEST(UUID, CanonicalUpperCaseAndRoundTrip) {
  base::UUID u;
  std::string s = u.UUIDString();
  ASSERT_EQ(s.size(), 36u);
  // Index 14 holds the UUID version digit, and '4' marks a random UUID.
  EXPECT_EQ(s[14], '4');
  for (char c : s) EXPECT_TRUE(c == '-' || isdigit(c) || (c >= 'A' && c <= 'F')) << s;
  EXPECT_EQ(base::UUID::fromString(s), u);
  // A second UUID made in the same run must differ.
  EXPECT_NE(base::UUID().UUIDString(), s);
  EXPECT_FALSE(base::UUID::fromString("not-a-uuid"));
}

TEST(AppPaths, FollowTheHomeAndReset) {
  testing_support::TempHome home;
  EXPECT_EQ(base::AppPaths::documents(), home.path() / "Documents");
  EXPECT_EQ(base::AppPaths::library(), home.path() / "Library");
  EXPECT_EQ(base::AppPaths::caches(), home.path() / "Caches");
  EXPECT_EQ(base::AppPaths::temporary(), home.path() / "tmp");
  EXPECT_EQ(base::AppPaths::preferencesFile(), home.path() / "preferences.json");
  // Asking for the documents path also creates that folder.
  EXPECT_TRUE(fs::is_directory(home.path() / "Documents"));
}

TEST(Files, MoveNeverReplaces) {
  testing_support::TempDir dir;
  std::ofstream(dir.path() / "a") << "A";
  std::ofstream(dir.path() / "b") << "B";
  std::error_code ec;
  // The move fails when the destination exists, leaving the source in place and the destination's
  // content unchanged.
  EXPECT_FALSE(base::files::moveItemWithoutReplacing(dir.path() / "a", dir.path() / "b", ec));
  EXPECT_TRUE(fs::exists(dir.path() / "a"));
  EXPECT_TRUE(base::files::moveItemWithoutReplacing(dir.path() / "a", dir.path() / "c", ec));
  EXPECT_FALSE(fs::exists(dir.path() / "a"));
  std::ifstream in(dir.path() / "b");
  std::string content;
  in >> content;
  EXPECT_EQ(content, "B");
}


TEST(Cache, KeepsItsTotalUnderTheLimitDroppingTheLeastRecentlyUsed) {
  // The limit is 10 cost units. a(4) + b(4) = 8; reading a makes b the least recent; adding c(4)
  // would make 12, so b is dropped, leaving 8. d(11) is over the limit, so it is not kept.
  // Replacing a with cost 1 gives 8 - 4 + 1 = 5, and removing c leaves 1.
  base::Cache<std::string, std::string> cache(10);
  cache.setObjectForKey("aaaa", "a", 4);
  cache.setObjectForKey("bbbb", "b", 4);
  EXPECT_TRUE(cache.objectForKey("a"));  // "a" is now the most recent
  cache.setObjectForKey("cccc", "c", 4);
  EXPECT_FALSE(cache.objectForKey("b"));
  EXPECT_EQ(cache.objectForKey("a"), "aaaa");
  EXPECT_TRUE(cache.objectForKey("c"));
  cache.setObjectForKey("dddd", "d", 11);  // more than the whole limit: not kept
  EXPECT_FALSE(cache.objectForKey("d"));
  EXPECT_EQ(cache.totalCost(), 8u);
  cache.setObjectForKey("A", "a", 1);  // replacing an entry replaces its cost
  EXPECT_EQ(cache.totalCost(), 5u);
  cache.removeObjectForKey("c");
  EXPECT_EQ(cache.totalCost(), 1u);
  cache.removeAllObjects();
  EXPECT_FALSE(cache.objectForKey("a"));
  EXPECT_EQ(cache.totalCost(), 0u);
}

TEST(Cache, ServesSeveralThreadsAtOnce) {
  base::Cache<int, std::vector<int>> cache(64);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&cache, t] {
      for (int i = 0; i < 2000; ++i) {
        int key = (i * 7 + t) % 40;
        cache.setObjectForKey(std::vector<int>(4, key), key, 4);
        if (auto hit = cache.objectForKey((key + 1) % 40)) EXPECT_EQ(*hit, std::vector<int>(4, (key + 1) % 40));
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_LE(cache.totalCost(), 64u);
}

TEST(Files, ReadWholeFileStopsAtItsCap) {
  testing_support::TempDir dir;
  std::ofstream(dir.path() / "ten", std::ios::binary) << "0123456789";
  fs::create_symlink(dir.path() / "ten", dir.path() / "link");
  // A cap equal to the file size succeeds, and a symlink is read through to its target.
  EXPECT_EQ(base::files::readWholeTextFile(dir.path() / "ten", 10), "0123456789");
  EXPECT_EQ(base::files::readWholeFile(dir.path() / "link", 10), (base::Data{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
  // A file longer than the cap fails rather than being cut short.
  EXPECT_FALSE(base::files::readWholeTextFile(dir.path() / "ten", 9));
  EXPECT_FALSE(base::files::readWholeTextFile(dir.path() / "missing", 100));
  EXPECT_FALSE(base::files::readWholeTextFile(dir.path(), 100));  // a folder
  std::ofstream(dir.path() / "empty");
  // An empty file with a cap of 0 gives an empty string, not a failure.
  EXPECT_EQ(base::files::readWholeTextFile(dir.path() / "empty", 0), "");
  // A file that states no size (as files under /proc do) is read to its end, and still capped.
  auto status = base::files::readWholeTextFile("/proc/self/status", 1 << 20);
  ASSERT_TRUE(status);
  EXPECT_NE(status->find("VmHWM"), std::string::npos);
  // The same file with a 16-byte cap fails, which shows that the cap also holds when no size is
  // stated.
  EXPECT_FALSE(base::files::readWholeTextFile("/proc/self/status", 16));
}
TEST(Error, DescriptionAndException) {
  // localizedDescription takes its text from the kLocalizedDescriptionKey entry of the user info.
  base::Error e{"Domain", 7, {{base::kLocalizedDescriptionKey, base::Value("Broken")}}};
  EXPECT_EQ(e.localizedDescription(), "Broken");
  // what() joins the two arguments with ": ".
  base::Exception x("WPJFMFileListController", "Should provide a infoProvider.");
  EXPECT_STREQ(x.what(), "WPJFMFileListController: Should provide a infoProvider.");
}

TEST(Locale, RightToLeftLanguagesByScript) {
  // Tags may use "-" or "_", any letter case, and a region or script subtag.
  for (const char* tag : {"ar", "he", "iw", "fa-IR", "ur", "yi", "ps", "sd", "ug", "dv", "ckb", "ku-Arab", "AR", "ar_EG"})
    EXPECT_TRUE(base::isRightToLeftLanguage(tag)) << tag;
  // Kurdish alone is written in Latin letters; a Latin script subtag wins over the language.
  for (const char* tag : {"ja-jp", "zh-Hant", "mn-Mong", "en", "ku", "ar-Latn", "", " ", "!!", "x-private"})
    EXPECT_FALSE(base::isRightToLeftLanguage(tag)) << tag;
}

TEST(ProgramLock, OneHolderAtATimeAndTheLockGoesWithIt) {
  testing_support::TempDir dir;
  const auto file = dir.path() / "Library" / "tomelet.lock";
  auto first = base::ProgramLock::acquire(file);
  ASSERT_TRUE(first);  // its folder is made
  EXPECT_FALSE(base::ProgramLock::acquire(file));
  // Dropping the holder releases the lock, so the next acquire succeeds.
  first.reset();
  EXPECT_TRUE(base::ProgramLock::acquire(file));
  // A lock whose folder cannot be made fails to acquire.
  EXPECT_FALSE(base::ProgramLock::acquire("/proc/no such folder/tomelet.lock"));
}
