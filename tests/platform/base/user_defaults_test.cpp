/*
 * Checks UserDefaults, a key-value store kept in a JSON file. Each test builds a store on a file
 * inside a TempDir. A second UserDefaults opened on the same path reads only what reached disk,
 * which is how persistence is checked. The tests cover typed getters with zero or empty results
 * for missing keys, coercions between bool, integer and real, each value type surviving the file,
 * and removal by null. They also cover unreadable files, whole-file writes, concurrent readers,
 * and the shared standard instance.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/base/app_paths.h"
#include "platform/base/user_defaults.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;
using base::UserDefaults;
using base::Value;

namespace {

// Reads in binary mode so the exact bytes, including invalid UTF-8, can be compared.
std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary ofstream flushes and closes at the end of the statement, before the store opens
// the file.
void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

}  // namespace

TEST(UserDefaults, MissingKeysReadTheTypedDefaults) {
  testing_support::TempDir dir;
  UserDefaults d(dir.path() / "prefs.json");
  EXPECT_FALSE(d.boolForKey("k"));
  EXPECT_EQ(d.integerForKey("k"), 0);
  EXPECT_EQ(d.doubleForKey("k"), 0.0);
  EXPECT_EQ(d.floatForKey("k"), 0.0f);
  EXPECT_FALSE(d.objectForKey("k"));
  EXPECT_FALSE(d.stringForKey("k"));
  EXPECT_FALSE(d.URLForKey("k"));
  // Reading alone never creates the file.
  EXPECT_FALSE(fs::exists(dir.path() / "prefs.json"));
}

TEST(UserDefaults, NumbersCoerceLikeThePlatform) {
  testing_support::TempDir dir;
  UserDefaults d(dir.path() / "prefs.json");
  d.setDouble(2.9, "real");
  d.setDouble(-2.9, "negative");
  d.setInteger(3, "integer");
  d.setBool(true, "bool");
  d.setDouble(0.25, "fraction");
  d.setObject("17", "text");

  // Reals truncate toward zero: 2.9 gives 2 and -2.9 gives -2.
  EXPECT_EQ(d.integerForKey("real"), 2);
  EXPECT_EQ(d.integerForKey("negative"), -2);
  EXPECT_EQ(d.doubleForKey("integer"), 3.0);
  EXPECT_TRUE(d.boolForKey("integer"));
  EXPECT_TRUE(d.boolForKey("fraction"));  // non-zero, although it truncates to 0
  EXPECT_EQ(d.integerForKey("fraction"), 0);
  EXPECT_EQ(d.integerForKey("bool"), 1);
  EXPECT_EQ(d.floatForKey("fraction"), 0.25f);
  // A text is not a number, and a number is not a text.
  EXPECT_EQ(d.integerForKey("text"), 0);
  EXPECT_FALSE(d.stringForKey("integer"));
}

TEST(UserDefaults, EveryTypeSurvivesTheFile) {
  testing_support::TempDir dir;
  fs::path file = dir.path() / "prefs.json";
  auto url = base::URL::URLWithString("x-coredata://ABC/Collection/p1");
  {
    UserDefaults d(file);
    d.setBool(false, "b");
    d.setInteger(-5, "i");
    d.setFloat(16.5f, "f");
    d.setObject("Tisa Mobi Pro", "s");
    d.setObject(base::Data{0, 1, 255}, "data");
    d.setObject(base::Array{1, "two", base::Data{7}}, "array");
    d.setObject(base::Dictionary{{"k", 1.5}}, "dict");
    d.setURL(url, "url");
  }
  UserDefaults d(file);
  EXPECT_EQ(d.objectForKey("b"), Value(false));
  EXPECT_EQ(d.integerForKey("i"), -5);
  EXPECT_EQ(d.floatForKey("f"), 16.5f);
  EXPECT_EQ(d.stringForKey("s"), "Tisa Mobi Pro");
  EXPECT_EQ(d.dataForKey("data"), (base::Data{0, 1, 255}));
  EXPECT_EQ(d.arrayForKey("array"), (base::Array{1, "two", base::Data{7}}));
  EXPECT_EQ(d.dictionaryForKey("dict"), (base::Dictionary{{"k", 1.5}}));
  EXPECT_EQ(d.URLForKey("url"), url);
}

TEST(UserDefaults, NullAndNoneRemoveTheKey) {
  testing_support::TempDir dir;
  fs::path file = dir.path() / "prefs.json";
  UserDefaults d(file);
  d.setObject("x", "a");
  d.setURL(base::URL::fileURLWithPath("/tmp/x"), "u");
  // Setting an empty Value, or nullopt for a URL, removes the key instead of storing a null.
  d.setObject(Value(), "a");
  d.setURL(std::nullopt, "u");
  EXPECT_FALSE(d.objectForKey("a"));
  EXPECT_FALSE(d.objectForKey("u"));
  // A fresh store on the same file finds an empty dictionary, so the removals were written out.
  EXPECT_TRUE(UserDefaults(file).dictionaryRepresentation().empty());

  // A null written by hand into the file also reads as an absent key.
  write(file, R"({"a":null,"b":1})");
  UserDefaults fromDisk(file);
  EXPECT_FALSE(fromDisk.objectForKey("a"));
  EXPECT_EQ(fromDisk.integerForKey("b"), 1);
}

TEST(UserDefaults, UnreadableFileReadsEmptyAndIsKeptUntilTheFirstWrite) {
  // The cases are an empty file, truncated JSON, non-JSON text, a top-level array, a top-level
  // string, and invalid UTF-8 bytes.
  const char* cases[] = {"", "{\"fontSize\": 1", "not json at all", "[1, 2, 3]", "\"text\"", "\xff\xfe{}"};
  for (const char* text : cases) {
    testing_support::TempDir dir;
    fs::path file = dir.path() / "prefs.json";
    write(file, text);
    UserDefaults d(file);
    EXPECT_TRUE(d.dictionaryRepresentation().empty()) << text;
    EXPECT_FALSE(d.boolForKey("fontSizeFollowsSystem"));
    // Reading leaves the unreadable file untouched.
    EXPECT_EQ(contents(file), text);

    d.setInteger(2, "pageMargins");
    // The first write replaces the unreadable text with only the new key.
    EXPECT_EQ(contents(file), R"({"pageMargins":2})") << text;
  }
}

TEST(UserDefaults, WritesLeaveNoTemporaryFilesAndCreateTheFolder) {
  testing_support::TempDir dir;
  // The "config" folder does not exist yet; the first write must create it.
  fs::path file = dir.path() / "config" / "prefs.json";
  UserDefaults d(file);
  for (int i = 0; i < 5; ++i) d.setInteger(i, "n");
  EXPECT_EQ(contents(file), R"({"n":4})");
  // Exactly one entry is left in the folder after five writes, so no temporary files remain.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(UserDefaults, ReadersOnOtherThreadsSeeWholeValues) {
  testing_support::TempDir dir;
  UserDefaults d(dir.path() / "prefs.json");
  d.setObject("start", "s");
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&] {
      while (!done) {
        auto s = d.stringForKey("s");
        // A read is bad if the key is missing, or if the string is neither five characters long
        // (as "start" is) nor starts with "value". A torn value would fail this check.
        if (!s || (s->size() != 5 && s->rfind("value", 0) != 0)) ++bad;
        // Read only to put integer reads under load alongside the writes.
        d.integerForKey("n");
      }
    });
  }
  for (int i = 0; i < 40; ++i) {
    d.setObject("value" + std::to_string(i), "s");
    d.setInteger(i, "n");
  }
  done = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(bad, 0);
  // The last write, i = 39, must reach the file.
  EXPECT_EQ(UserDefaults(d.file()).integerForKey("n"), 39);
}

TEST(UserDefaults, StandardStoreFollowsAppPaths) {
  testing_support::TempHome home;
  // Reset so that the standard instance is built afresh under the temporary home, and reset again
  // at the end so later tests do not get an instance tied to the removed home.
  UserDefaults::resetStandardUserDefaultsForTesting();
  auto standard = UserDefaults::standardUserDefaults();
  // Both calls return the same shared instance.
  EXPECT_EQ(standard, UserDefaults::standardUserDefaults());
  standard->setBool(true, "k");
  EXPECT_EQ(contents(base::AppPaths::preferencesFile()), R"({"k":true})");
  UserDefaults::resetStandardUserDefaultsForTesting();
}
