/*
 * Tests the serialized file-wrapper reader and gunzip using bytes from archive_fixtures. The
 * writer is checked byte for byte against hand-built layouts. Trees pass through the writer, gzip,
 * gunzipFile and readFromFile, then are compared with describe. Damaged or unsafe inputs must fail
 * with the expected ArchiveErrorCode before anything is written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "platform/archive/archive_error.h"
#include "platform/archive/gzip.h"
#include "platform/archive/serialized_file_wrapper.h"
#include "tests/platform/archive/archive_fixtures.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;
using namespace archive_fixtures;
using archive::ArchiveErrorCode;
using Kind = WrapperItem::Kind;

namespace {

// Four bytes, little-endian, matching the writer's words.
std::string le(std::uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}
// A length-prefixed string, as Stream::sized writes it below one page.
std::string sized(const std::string& s) { return le(static_cast<std::uint32_t>(s.size())) + s; }
const std::string kHeader("rtfd\0\0\0\0", 8);
const std::string kName8 = "__@PreferredName@__", kNameUTF8 = "__@UTF8PreferredName@__";

// file and folder fill the WrapperItem fields in declaration order: name, kind, contents, mode,
// time, children.
WrapperItem file(std::string name, std::string contents, std::uint32_t mode = 0644, std::uint32_t time = 0) {
  return {std::move(name), Kind::File, std::move(contents), mode, time, {}};
}
WrapperItem folder(std::string name, std::vector<WrapperItem> children, std::uint32_t mode = 0755, std::uint32_t time = 0) {
  return {std::move(name), Kind::Folder, "", mode, time, std::move(children)};
}

// The tree of a folder as text: kind, relative path, mode and date, and each file's bytes.
std::string describe(const fs::path& root) {
  std::vector<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    std::string line = (S_ISDIR(st.st_mode) ? "d " : S_ISREG(st.st_mode) ? "f " : "? ") +
                       entry.path().lexically_relative(root).string() + " " + std::to_string(st.st_mode & 07777) + " " +
                       std::to_string(st.st_mtime);
    if (S_ISREG(st.st_mode)) line += " " + std::to_string(std::hash<std::string>{}(readFile(entry.path())));
    lines.push_back(line);
  }
  // Sorted because directory order is unspecified. Contents are compared through std::hash, so two
  // listings agree when kinds, paths, modes, dates and bytes match.
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

}  // namespace

// The test writer reproduces the layout's worked examples byte for byte (the first is the platform's
// own output for an empty folder).
TEST(SerializedFileWrapperWriter, MatchesTheWorkedExamples) {
  // An empty folder has no "." entry, so only the two names are stored. Each name value is 13
  // bytes: a 4-byte tag, a 4-byte length and the 5 bytes of "Test1".
  EXPECT_EQ(serializeFileWrapper(folder("Test1", {}), "Test1"),
            kHeader + le(3) + le(2) + sized(kName8) + sized(kNameUTF8) + le(13) + le(13) + le(1) + sized("Test1") + le(1) +
                sized("Test1"));

  // Its record length is 41: 8 bytes of tag and length plus 33 bytes of table (a 4-byte count, a
  // 9-byte key, a 4-byte length and 16 bytes of words).
  const std::string table82 = le(1) + sized("a.txt") + le(16) + le(1600000000) + le(0644) + le(0) + le(0);
  EXPECT_EQ(serializeFileWrapper(folder("N", {file("a.txt", "hi", 0644, 1600000000)}), "N"),
            kHeader + le(3) + le(4) + sized("a.txt") + sized(".") + sized(kName8) + sized(kNameUTF8) + le(10) + le(41) + le(9) +
                le(9) + le(1) + sized("hi") + le(1) + sized(table82) + le(1) + sized("N") + le(1) + sized("N"));

  const std::string table83 = le(1) + sized("..") + le(16) + le(0) + le(0644) + le(2) + le(1);
  // 38 is 8 plus table83's 30 bytes; the total of 167 fixes the whole layout.
  const std::string single = serializeFileWrapper(file("a.txt", "hi"), "a.txt");
  EXPECT_EQ(single, kHeader + le(3) + le(4) + sized("..") + sized(kName8) + sized(kNameUTF8) + sized(".") + le(10) + le(13) +
                        le(13) + le(38) + le(1) + sized("hi") + le(1) + sized("a.txt") + le(1) + sized("a.txt") + le(1) +
                        sized(table83));
  EXPECT_EQ(single.size(), 167u);

  const std::string data(20000, 'p');
  // The header (8), tag (4), count (4) and keys "p.bin" (9) and "." (5) put the length words at 30
  // and 34 and the record at 38. At stream size 42 the pad is 4096 - 54 = 4042, so 24058 = 4 + 12
  // + 4042 + 20000 and the data starts at 4096.
  const std::string aligned = serializeFileWrapper(folder("", {file("p.bin", data)}), std::nullopt, 4096);
  EXPECT_EQ(aligned.substr(30, 4), le(24058));  // the length of p.bin's record, padding included
  EXPECT_EQ(aligned.substr(38, 16), le(1) + le(0x80000000) + le(20000) + le(4042));
  EXPECT_EQ(aligned.substr(4096, data.size()), data);
}

// Folder trees survive writer, gzip and reader, with both page sizes and without the header; what is
// written gets safe modes and the stored dates.
TEST(SerializedFileWrapper, FolderTreesRoundTripThroughGzip) {
  testing_support::TempDir dir;
  const fs::path source = dir.path() / "source";
  writeFile(source / "book.chm", randomBytes(40'000, 3));
  writeFile(source / ".wpjfilemanager/datas.sqlite", randomBytes(5'000, 4));
  writeFile(source / "fonts/Serif.ttf", "font");
  writeFile(source / "empty.txt", "");
  fs::create_directories(source / "Empty Folder");
  fs::permissions(source / "fonts/Serif.ttf", static_cast<fs::perms>(0644));
  const WrapperItem tree = wrapperItemFromFolder(source);

  // Taken from the source tree, so extraction must reproduce each kind, mode, date and content.
  std::string expected = describe(source);
  // The 16384 and 0 passes keep the header and the 4096 pass drops it, so the reader must accept
  // bytes without "rtfd".
  for (const auto& [pageSize, withHeader] : {std::pair{std::size_t(16384), true}, {std::size_t(4096), false}, {std::size_t(0), true}}) {
    SCOPED_TRACE(pageSize);
    std::string bytes = serializeFileWrapper(tree, "Documents", pageSize);
    if (!withHeader) bytes = bytes.substr(kHeader.size());
    const fs::path work = dir.path() / ("p" + std::to_string(pageSize));
    fs::create_directories(work / "out");
    writeGzip(work / "backup.gz", bytes);
    base::Error error;
    ASSERT_TRUE(archive::gunzipFile(work / "backup.gz", work / "wrapper", UINT64_MAX, &error)) << error.localizedDescription();
    auto wrapper = archive::SerializedFileWrapper::readFromFile(work / "wrapper", &error);
    ASSERT_TRUE(wrapper) << error.localizedDescription();
    EXPECT_EQ(wrapper->preferredFilename(), "Documents");
    ASSERT_TRUE(wrapper->writeContentsToFolder(work / "out", &error)) << error.localizedDescription();
    EXPECT_EQ(describe(work / "out"), expected);
  }

  // Modes are made safe: no setuid, owner read and write.
  const std::string bytes = serializeFileWrapper(folder("", {file("run", "x", 04111, 1'234'567)}), ".wpjfilemanager");
  // 04111 should come out as 0711: 04000 is dropped and 0600 is added.
  writeFile(dir.path() / "modes", bytes);
  auto wrapper = archive::SerializedFileWrapper::readFromFile(dir.path() / "modes");
  ASSERT_TRUE(wrapper);
  EXPECT_EQ(wrapper->preferredFilename(), ".wpjfilemanager");
  fs::create_directories(dir.path() / "modes-out");
  ASSERT_TRUE(wrapper->writeContentsToFolder(dir.path() / "modes-out"));
  EXPECT_EQ(describe(dir.path() / "modes-out"), "f run " + std::to_string(0711) + " 1234567 " + std::to_string(std::hash<std::string>{}("x")) + "\n");
}

// Whatever cannot be extracted safely, or does not follow the layout, is refused before anything is
// written.
TEST(SerializedFileWrapper, RefusesUnsafeAndDamagedTrees) {
  testing_support::TempDir dir;
  // The only data record in plain is le(1)+sized("x"); firstValue locates it for the damaged
  // cases.
  const std::string plain = serializeFileWrapper(folder("", {file("a", "x")}), "D");
  const std::size_t firstValue = plain.find(le(1) + sized("x"));
  WrapperItem deep = file("leaf", "x");
  // 300 folders deep below the root, which the reader should refuse as TooLarge.
  for (int i = 0; i < 300; ++i) deep = folder("f", {deep});
  WrapperItem link{"link", Kind::Link, "/etc/passwd", 0777, 0, {}};

  struct Case {
    const char* label;
    std::string bytes;
    ArchiveErrorCode code;
  };
  // "count past the end" overwrites the root count at offset 12, just after the header and tag.
  // "string record" turns tag 1 into 4. "wrong record length" puts in a 10-byte record where the
  // dictionary still says 9.
  const Case cases[] = {
      {"symbolic link", serializeFileWrapper(folder("", {file("a", "x"), link}), "D"), ArchiveErrorCode::UnsafeEntry},
      {"parent name", serializeFileWrapper(folder("", {folder("sub", {file("..", "x")})}), "D"), ArchiveErrorCode::UnsafeEntry},
      {"name with a slash", serializeFileWrapper(folder("", {file("a/b", "x")}), "D"), ArchiveErrorCode::UnsafeEntry},
      {"name with a backslash", serializeFileWrapper(folder("", {file("..\\b", "x")}), "D"), ArchiveErrorCode::UnsafeEntry},
      {"single file root", serializeFileWrapper(file("a.txt", "hi"), "a.txt"), ArchiveErrorCode::Corrupt},
      {"too deep", serializeFileWrapper(folder("", {deep}), "D"), ArchiveErrorCode::TooLarge},
      {"bytes after the end", plain + "x", ArchiveErrorCode::Corrupt},
      {"cut short", plain.substr(0, plain.size() - 3), ArchiveErrorCode::Corrupt},
      {"unknown version", std::string("rtfd\1\0\0\0", 8) + plain.substr(8), ArchiveErrorCode::Corrupt},
      {"count past the end", plain.substr(0, 12) + le(0x7FFFFFFF) + plain.substr(16), ArchiveErrorCode::Corrupt},
      {"string record", plain.substr(0, firstValue) + le(4) + plain.substr(firstValue + 4), ArchiveErrorCode::Corrupt},
      {"wrong record length", plain.substr(0, firstValue) + le(1) + sized("xy") + plain.substr(firstValue + 9),
       ArchiveErrorCode::Corrupt},
      {"empty", "", ArchiveErrorCode::Unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Every case overwrites the same file, so no input carries over.
    writeFile(dir.path() / "wrapper", c.bytes);
    base::Error error;
    EXPECT_FALSE(archive::SerializedFileWrapper::readFromFile(dir.path() / "wrapper", &error));
    EXPECT_EQ(error.code, static_cast<std::int64_t>(c.code)) << error.localizedDescription();
  }
}

TEST(Gunzip, RefusesWhatIsNotIntactGzip) {
  testing_support::TempDir dir;
  const std::string text = randomBytes(200'000, 5);
  writeGzip(dir.path() / "good.gz", text);
  const std::string good = readFile(dir.path() / "good.gz");
  std::string flipped = good;
  // A byte flipped mid-stream must be caught as Corrupt.
  flipped[flipped.size() / 2] ^= 0x55;

  // Two members in a row are one file.
  writeFile(dir.path() / "two.gz", good + good);
  ASSERT_TRUE(archive::gunzipFile(dir.path() / "two.gz", dir.path() / "two", UINT64_MAX));
  EXPECT_EQ(readFile(dir.path() / "two"), text + text);

  struct Case {
    const char* label;
    std::string bytes;
    std::uint64_t maximum;
    ArchiveErrorCode code;
  };
  const Case cases[] = {
      {"not gzip", "rtfd\0\0\0\0 plain bytes", UINT64_MAX, ArchiveErrorCode::Corrupt},
      {"cut short", good.substr(0, good.size() / 2), UINT64_MAX, ArchiveErrorCode::Corrupt},
      {"damaged", flipped, UINT64_MAX, ArchiveErrorCode::Corrupt},
      {"past the limit", good, 100'000, ArchiveErrorCode::TooLarge},
      {"empty", "", UINT64_MAX, ArchiveErrorCode::Corrupt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    writeFile(dir.path() / "in.gz", c.bytes);
    // Removed first, so no case sees an output left by the one before.
    fs::remove(dir.path() / "out");
    base::Error error;
    EXPECT_FALSE(archive::gunzipFile(dir.path() / "in.gz", dir.path() / "out", c.maximum, &error));
    EXPECT_EQ(error.code, static_cast<std::int64_t>(c.code)) << error.localizedDescription();
  }
}
