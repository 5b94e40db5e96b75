/*
 * Exercises the set's file layer at three levels: which names count as the set's own files, how a
 * written sync file reads back and refuses both replacement and damaged contents, and how change
 * sets encode and decode against the library model. Names are checked with SyncFileName::parse and
 * built with name(). Files go through writeSyncFile and readSyncFile. Records go through
 * encodeChangeSet and decodeChangeSet, with the model deciding which entities and keys survive
 * decoding.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/cloud/sync_file.h"
#include "platform/cloud/sync_records.h"
#include "tests/platform/cloud/sync_machine.h"
#include "tests/support/temp_home.h"

using namespace cloud;
namespace fs = std::filesystem;

namespace {

// Reads the file as raw bytes (binary, so no line endings are translated); a path that cannot be
// opened gives an empty string.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(SyncFile, OnlyTheSetsOwnNamesAreFilesOfTheSet) {
  struct Case {
    const char* name;
    bool accepted;
  } cases[] = {
      {"changes-0000000001.tcs", true},
      {"baseline-0000000042.tcs", true},
      {"state-0000000007.tcs", true},
      {"changes-0000000000.tcs", false},                                  // sequences start at 1
      {"changes-1.tcs", false},                                           // ten digits
      {".changes-0000000003.tcs.12345.tmp", false},                       // our own temporary file
      {".syncthing.changes-0000000003.tcs.tmp", false},                   // Syncthing's temporary file
      {"~syncthing~changes-0000000003.tcs.tmp", false},
      {"changes-0000000003.sync-conflict-20240101-120000-ABCDEF.tcs", false},  // a sync tool's conflict copy
      {"changes-0000000003 (conflicted copy 2024-01-01).tcs", false},
      {"changes-0000000003.tcs.part", false},
      {"changes-00000000x3.tcs", false},
  };
  // Most cases only check whether the name parses at all; the streamed name shows which case
  // failed.
  for (const Case& c : cases) EXPECT_EQ(SyncFileName::parse(c.name).has_value(), c.accepted) << c.name;
  // The sequence comes from the ten digits, so "0000000042" gives 42.
  EXPECT_EQ(SyncFileName::parse("baseline-0000000042.tcs")->sequence, 42);
  // Building works the other way round: kind State with sequence 7 is padded to ten digits.
  EXPECT_EQ((SyncFileName{SyncFileKind::State, 7}).name(), "state-0000000007.tcs");
}

TEST(SyncFile, AFileCutShortOrChangedReadsAsNoneAndNothingIsReplaced) {
  testing_support::TempDir dir;
  std::error_code ec;
  const SyncFileName name{SyncFileKind::Changes, 1};
  // Writes clock 17 and a JSON body; on failure `ec` carries the reason that is printed.
  ASSERT_TRUE(writeSyncFile(dir.path(), name, 17, "{\"some\": \"body\"}", ec)) << ec.message();
  const fs::path path = dir.path() / name.name();
  auto contents = readSyncFile(path, SyncFileKind::Changes);
  ASSERT_TRUE(contents);
  EXPECT_EQ(contents->clock, 17);
  EXPECT_EQ(contents->body, "{\"some\": \"body\"}");
  // The reader is told which kind to expect, and the same bytes asked for as State give nothing.
  EXPECT_FALSE(readSyncFile(path, SyncFileKind::State));  // another kind of file
  // A second write under the same name fails, and the next read still shows the first file's clock
  // of 17.
  EXPECT_FALSE(writeSyncFile(dir.path(), name, 18, "other", ec));  // written once, never replaced
  EXPECT_EQ(readSyncFile(path, SyncFileKind::Changes)->clock, 17);
  // Exactly one entry left in the folder means the write kept no temporary file beside the real
  // one.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);  // no temporary left

  const std::string whole = readAll(path);
  // Three cuts are tried: an empty file, a short prefix of 10 bytes, and everything but the last
  // byte. Each must read as none rather than as a shorter valid file.
  for (std::size_t cut : {std::size_t(0), std::size_t(10), whole.size() - 1}) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << whole.substr(0, cut);
    EXPECT_FALSE(readSyncFile(path, SyncFileKind::Changes)) << "cut at " << cut;
  }
  std::string flipped = whole;
  // Flipping the low bit of one byte near the end changes the contents but not the length, so the
  // read has to catch the change without any size difference.
  flipped[flipped.size() - 3] ^= 1;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << flipped;
  EXPECT_FALSE(readSyncFile(path, SyncFileKind::Changes));
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "tomelet-sync 1 changes 1 999999999999999999 00\n";
  EXPECT_FALSE(readSyncFile(path, SyncFileKind::Changes));  // a length no file has is not believed
}

TEST(SyncRecords, ChangeSetsKeepValuesInTheirKindsAndDropWhatTheModelLacks) {
  auto model = sync_testing::libraryModel();
  ASSERT_TRUE(model);
  // Machine "M" and clock 9 are the set-level values checked after decoding.
  ChangeSet set{"M", 3, 9, {}};
  // The values cover several kinds: non-ASCII text, bytes, an integer, a double, a related record
  // by its identity, and a negative integer. Decoding must give back an equal dictionary, kinds
  // included.
  set.changes.push_back(Change{Change::Kind::Insert, "CHMAnnotation", "h1",
                               {{"note", "Ünïcode ✓"}, {"domTextRange", base::Data{0, 255, 7}}, {"type", 3}, {"date", 1.5},
                                {"file", "book-uid"}, {"pageIndex", -1}},
                               {4, "M"}});
  set.changes.push_back(Change{Change::Kind::Delete, "CHMBookmark", "b1", {}, {9, "OLD"}});  // stamped under an earlier id
  std::string text = encodeChangeSet(set);
  auto decoded = decodeChangeSet(text, *model);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->machine, "M");
  EXPECT_EQ(decoded->clock, 9);
  ASSERT_EQ(decoded->changes.size(), 2u);
  // Comparing the whole dictionary checks that no value changed its kind in the round trip, such
  // as a double becoming an integer.
  EXPECT_EQ(decoded->changes[0].values, set.changes[0].values);
  EXPECT_EQ(decoded->changes[0].clock, (Clock{4, "M"}));
  EXPECT_EQ(decoded->changes[1].kind, Change::Kind::Delete);
  EXPECT_EQ(decoded->changes[1].clock, (Clock{9, "OLD"}));

  // A newer model elsewhere: unknown entities and keys are left out; derived values never travel. A
  // set of the first format stamps its changes with its own clock and machine.
  auto other = decodeChangeSet(
      R"({"machine":"M","sequence":1,"clock":2,"changes":[{"op":"insert","entity":"Shelf","id":"s"},)"
      R"({"op":"update","entity":"CHMFile","id":"u","values":{"title":"T","colour":"red","sectionName":"Z"}}]})",
      *model);
  // Of the two changes only the CHMFile update is left. "Shelf" is an entity the model lacks,
  // while "colour" is an unknown key and "sectionName" is derived, so both are dropped from the
  // values.
  ASSERT_TRUE(other);
  ASSERT_EQ(other->changes.size(), 1u);
  EXPECT_EQ(other->changes[0].values, (base::Dictionary{{"title", "T"}}));
  // The change carries no clock of its own, so it is stamped with the set's clock 2 and machine
  // "M".
  EXPECT_EQ(other->changes[0].clock, (Clock{2, "M"}));
  // Each of these decodes to none: empty text, an array instead of an object, an empty machine
  // name, and sequence 0.
  for (const char* broken : {"", "[]", R"({"machine":"","sequence":1,"clock":1,"changes":[]})",
                             R"({"machine":"M","sequence":0,"clock":1,"changes":[]})"})
    EXPECT_FALSE(decodeChangeSet(broken, *model)) << broken;
}
