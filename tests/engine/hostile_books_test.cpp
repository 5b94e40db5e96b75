/*
 * Feeds damaged, truncated and random files to the engine and checks that it refuses them or,
 * where it opens them, answers every question. Inputs start from shared fixtures (a sample CHM,
 * the chm-system build, the epub-basic folder) and are edited as raw bytes or text, then written
 * to a TempDir. Each one is either expected to fail initWithFileURL or is passed to exerciseBook,
 * which reports whether it opened. The last test replays kept fuzz inputs, each listed in a table
 * with its expected outcome as a CHM and as an EPUB.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "engine/chm_document.h"
#include "tests/engine/book_fixtures.h"
#include "tests/engine/exercise_book.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;
using namespace book_fixtures;

namespace {

std::shared_ptr<CHMDocument> openDocument(const fs::path& file) {
  return CHMDocument::initWithFileURL(base::URL::fileURLWithPath(file.string()));
}

}  // namespace

TEST(HostileCHM, TruncatedRandomAndEmptyFilesGiveNone) {
  testing_support::TempDir work;
  std::string putty = readFile(testing_support::sharedFixture("putty.chm"));
  // A fixed seed makes the noise the same on every run, so a failure reproduces.
  std::mt19937 random(4);
  std::string noise(20000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const std::pair<const char*, std::string> files[] = {
      {"empty.chm", ""},
      {"noise.chm", noise},
      {"header.chm", putty.substr(0, 0x60)},
      {"directory.chm", putty.substr(0, 4096)},
      {"half.chm", putty.substr(0, putty.size() / 2)},
      {"noisy-tail.chm", putty.substr(0, putty.size() / 2) + noise},
  };
  for (const auto& [name, bytes] : files) {
    writeFile(work.path() / name, bytes);
    // The return value is ignored: this test does not fix whether the half and tail cases open.
    exerciseBook(work.path() / name);  // whatever opens must answer every question without a fault
  }
  EXPECT_FALSE(openDocument(work.path() / "empty.chm"));
  EXPECT_FALSE(openDocument(work.path() / "noise.chm"));
  EXPECT_FALSE(openDocument(work.path() / "header.chm"));
  // A path with no file behind it is refused just like a damaged file.
  EXPECT_FALSE(openDocument(work.path() / "no-such-file.chm"));

  // chmlib would allocate the directory chunk size the header states, here nearly 4 GiB.
  std::string huge = putty;
  // Finds the directory header by its ITSP signature and overwrites the four bytes 0x10 past it,
  // which read little-endian as 0xFFFFFF00.
  auto itsp = huge.find("ITSP");
  ASSERT_NE(itsp, std::string::npos);
  huge.replace(itsp + 0x10, 4, "\x00\xFF\xFF\xFF");
  writeFile(work.path() / "huge.chm", huge);
  // Only the chunk size changed, so the refusal is due to that size alone.
  EXPECT_FALSE(openDocument(work.path() / "huge.chm"));
}

TEST(HostileCHM, LyingSystemRecordGivesNoneForItsValue) {
  testing_support::TempDir work;
  fs::path chm = buildCHM("chm-system", work.path());
  // #SYSTEM is stored uncompressed: make the title record claim 65535 bytes.
  std::string bytes = readFile(chm);
  auto title = bytes.find("System Title");
  ASSERT_NE(title, std::string::npos);
  // Both bytes just before the title text, the record's length, become 0xFF.
  bytes[title - 2] = '\xFF', bytes[title - 1] = '\xFF';
  writeFile(chm, bytes);
  auto doc = openDocument(chm);
  ASSERT_TRUE(doc);
  // Sets UTF-8 so that the expected title compares as plain text.
  doc->setUserTextEncoding(base::kUTF8StringEncoding);
  // The forged length must not be read as a title; the answer expected instead is 'book'.
  EXPECT_EQ(doc->title(), "book");
  EXPECT_TRUE(exerciseBook(chm));
}

TEST(HostileEPUB, BooksLibepubWouldTripOverGiveNone) {
  testing_support::TempDir work;
  // Each case removes one file or swaps one string in a fresh copy of epub-basic, then zips it
  // under the one archive name, book.epub.
  const std::string root = "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>";
  const std::string navPoint = "<navLabel><text>Two</text></navLabel>";
  // opens defaults to false, so every case is expected to be refused unless it says otherwise.
  struct Case { const char* what; std::string file, from, to; bool remove = false; bool opens = false; };
  const Case cases[] = {
      {"no container", "META-INF/container.xml", "", "", true},
      {"no package file", "OEBPS/content.opf", "", "", true},
      {"container that does not parse", "META-INF/container.xml", "</container>", ""},
      {"package that does not parse", "OEBPS/content.opf", "</package>", "<"},
      {"rootfile without full-path", "META-INF/container.xml", root,
       "<rootfile media-type=\"application/oebps-package+xml\"/>"},
      {"rootfile without media-type", "META-INF/container.xml", root, "<rootfile full-path=\"OEBPS/content.opf\"/>"},
      {"no package rootfile", "META-INF/container.xml", "application/oebps-package+xml", "text/plain"},
      {"package without metadata", "OEBPS/content.opf", "<metadata", "<notmetadata"},
      {"manifest item without id", "OEBPS/content.opf", "<item id=\"ncx\"", "<item"},
      {"itemref without idref", "OEBPS/content.opf", "<itemref idref=\"two\"/>", "<itemref/>"},
      {"navPoint without navLabel", "OEBPS/toc.ncx", navPoint, ""},
      // libxml2's reader stops at the error before the unlabelled point, so libepub never builds it.
      {"navPoint without navLabel in a broken map", "OEBPS/toc.ncx", navPoint + "<content src=\"text/two.xhtml\"/>",
       "<navPoint>", false, true},
  };
  for (const auto& c : cases) {
    fs::path folder = copySource("epub-basic", work.path());
    // Every pass starts from a fresh copy, so only this case's change is in the book.
    if (c.remove) fs::remove(folder / c.file);
    else replaceInFile(folder / c.file, c.from, c.to);
    fs::path epub = zipEPUB(folder, work.path() / "book.epub");
    EXPECT_EQ(exerciseBook(epub), c.opens) << c.what;
  }
  // Random bytes named .epub must be refused, like the CHM noise above.
  std::mt19937 random(7);
  std::string noise(5000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  writeFile(work.path() / "noise.epub", noise);
  EXPECT_FALSE(openDocument(work.path() / "noise.epub"));
}

TEST(HostileEPUB, SpinePageStatingAnAbsurdSizeIsRefusedBeforeLibepubAllocatesIt) {
  testing_support::TempDir work;
  // The untouched book must open, so the refusal below comes from the size alone.
  fs::path epub = zipEPUB(copySource("epub-basic", work.path()), work.path() / "book.epub");
  ASSERT_TRUE(openDocument(epub));
  // The central directory entry of a spine page claims 3.75 GiB.
  std::string bytes = readFile(epub);
  const std::string name = "OEBPS/text/two.xhtml";
  // rfind finds the name's last copy, which is the one in the central directory after the local
  // records.
  size_t at = bytes.rfind(name);
  ASSERT_NE(at, std::string::npos);
  // A central directory record starts with the PK\x01\x02 signature and has 46 fixed bytes before
  // its name; this confirms the match belongs to one.
  ASSERT_EQ(bytes.substr(at - 46, 4), "PK\x01\x02");
  // Offset 24 in that record holds the uncompressed size, and the four bytes read little-endian as
  // 0xF0000000.
  bytes.replace(at - 46 + 24, 4, "\x00\x00\x00\xF0");
  writeFile(epub, bytes);
  // Only the central directory changes, so the local header and data still describe the real small
  // page.
  EXPECT_FALSE(openDocument(epub));
}

TEST(HostileBooks, FuzzFindingsStaySafe) {
  // Every input the fuzz targets ever crashed on, read both as a CHM and as an EPUB; a book that
  // opens is walked whole. Each kept input is listed with what becomes of it.
  struct Finding {
    // Whether the input must open when named .chm and when named .epub.
    bool opensAsCHM, opensAsEPUB;
  };
  const std::map<std::string, Finding> findings = {
      {"chm-compressed-block-larger-than-buffer", {false, false}},
      {"chm-huge-directory-chunk", {false, false}},
      {"chm-negative-space", {false, false}},
      {"chm-no-blocks-per-reset", {false, false}},
      {"chm-object-larger-than-its-space", {false, false}},
      {"chm-unusable-control-data", {false, false}},
      {"chm-unusable-control-data-2", {false, false}},
      {"chm-window-lzx-cannot-use", {false, false}},
      {"chm-zero-lzx-block-length", {false, false}},
      {"epub-manifest-element-not-named-item", {false, false}},
      {"epub-navigation-element-not-named-point", {false, false}},
      {"epub-navigation-item-not-named-item", {false, false}},
      {"epub-navigation-map-not-well-formed", {false, false}},
      {"itsf-signature-only", {false, false}},
  };
  testing_support::TempDir work;
  size_t seen = 0;
  // Every file in the folder must have a table entry, and the count below must match the table, so
  // any input added or removed without updating the table fails the test.
  for (const auto& entry : fs::directory_iterator(testing_support::sourceFixture("engine/fuzz-regressions"))) {
    std::string name = entry.path().filename().string();
    auto finding = findings.find(name);
    ASSERT_NE(finding, findings.end()) << name << " is kept without saying what becomes of it";
    ++seen;
    // The same bytes are tried under both extensions, because the extension decides which reader
    // the engine uses.
    for (const auto& [extension, opens] : {std::pair{".chm", finding->second.opensAsCHM}, {".epub", finding->second.opensAsEPUB}}) {
      fs::path copy = work.path() / (name + extension);
      // overwrite_existing lets a copy succeed even when a file of that name is already in the
      // work folder.
      fs::copy_file(entry.path(), copy, fs::copy_options::overwrite_existing);
      EXPECT_EQ(exerciseBook(copy), opens) << name << extension;
    }
  }
  EXPECT_EQ(seen, findings.size());
}
