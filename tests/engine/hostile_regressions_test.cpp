// Books made to break chmlib, libepub and the engine's own walks, generated here rather than stored.
// Each is either refused or opened and walked safely: in this process (where the sanitizer build
// would report any fault), and through the vetting program, whose memory and time show the engine's
// cost on the book.
#include <gtest/gtest.h>

#include <functional>

#include "engine/book_vet.h"
#include "platform/base/build_features.h"
#include "tests/engine/book_fixtures.h"
#include "tests/engine/chm_forge.h"
#include "tests/engine/exercise_book.h"
#include "tests/engine/epub_forge.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// Refused means exerciseBook reports no book and the vetter says NotABook. Opens means the book
// opens and the vetter says Readable.
enum class Outcome { Refused, Opens };

// make builds the bytes only when the case runs, so each large book exists only while it is being
// written.
struct Case {
  const char* what;
  const char* extension;
  std::function<std::string()> make;
  Outcome outcome;
};

// What a vet of the book must show: the expected verdict, within 2 s of CPU and 256 MB (in the
// plain build; sanitizers have costs of their own).
void expectSafe(const Case& c, const fs::path& file) {
  // Checked twice: once in this process through exerciseBook, and once through the vetter, which
  // reports its verdict together with CPU time and peak resident memory.
  EXPECT_EQ(exerciseBook(file), c.outcome == Outcome::Opens) << c.what;
  testing_support::TempDir cache;
  CHMBookVetter::Configuration configuration;
  // Each vet gets a fresh cache folder, deleted when cache goes out of scope.
  configuration.cacheFolder = cache.path();
  CHMBookVetter vetter(configuration);
  CHMBookVerdict verdict = vetter.verdictForFileURL(base::URL::fileURLWithPath(file.string()));
  auto expected = c.outcome == Outcome::Opens ? CHMBookVerdict::Kind::Readable : CHMBookVerdict::Kind::NotABook;
  EXPECT_EQ(verdict.kind, expected) << c.what;
  // The sanitizer build checks only the verdict; the CPU and memory limits apply to the plain
  // build.
  if (base::kBuiltWithAddressSanitizer) return;
  EXPECT_LE(verdict.cpuSeconds, 2.0) << c.what;
  EXPECT_LE(verdict.maxResidentBytes, 256 * kMiB) << c.what;
}

void run(const std::vector<Case>& cases) {
  testing_support::TempDir work;
  for (const Case& c : cases) {
    // Every case writes to the same name, book plus its extension, so each file replaces the one
    // before it.
    fs::path file = work.path() / (std::string("book") + c.extension);
    book_fixtures::writeFile(file, c.make());
    expectSafe(c, file);
  }
}

// --- EPUB ---

using Entry = archive_fixtures::RawZipEntry;
using epub_forge::EPUBParts;
using epub_forge::deflated;

// Puts the replacement in place of every entry with the same name, keeping that entry's position
// in the order.
std::vector<Entry> replaced(std::vector<Entry> entries, Entry replacement) {
  for (Entry& entry : entries)
    if (entry.name == replacement.name) entry = replacement;
  return entries;
}

// A clean archive and, over the same local records, another central directory in which `bad`
// stands for the entry of its name. minizip reads the last directory (the clean one); libzip the
// one whose entries span more of the file, which the hostile one does, its entry being stored last.
std::string twoDirectories(const Entry& bad) {
  std::vector<Entry> entries = EPUBParts().entries();
  std::vector<size_t> clean, hostile;
  // clean lists the entries in order. hostile is the same list, except that the bad entry's
  // position points at entries.size(), the slot where bad is appended next. For example, with six
  // default entries and bad named OEBPS/content.opf, hostile is {0,1,6,3,4,5}.
  for (size_t i = 0; i < entries.size(); ++i) {
    clean.push_back(i);
    hostile.push_back(entries[i].name == bad.name ? entries.size() : i);
  }
  entries.push_back(bad);
  // Passes the hostile directory first and the clean one second.
  return archive_fixtures::rawZip(entries, {hostile, clean});
}

// A package entry built from default parts with one change, for use as a hostile or replacement
// entry.
Entry withPackage(std::function<void(EPUBParts&)> change) {
  EPUBParts parts;
  change(parts);
  return deflated("OEBPS/content.opf", parts.package());
}

// A whole archive built from default parts, with the change applied first.
std::string epubWith(std::function<void(EPUBParts&)> change) {
  EPUBParts parts;
  change(parts);
  return archive_fixtures::rawZip(parts.entries());
}

std::string navigationOf(const std::string& points) {
  return epubWith([&](EPUBParts& parts) { parts.navPoints = points; });
}

std::string repeated(size_t count, const std::function<std::string(size_t)>& piece) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += piece(i);
  return out;
}

// A navPoint with a label and an optional nested body. It has no id and no content src, so points
// carry only an order and a label.
std::string point(size_t order, const std::string& inside = {}) {
  return "<navPoint playOrder=\"" + std::to_string(order) + "\"><navLabel><text>p</text></navLabel>" + inside +
         "</navPoint>";
}

// `depth` points nested in one another.
std::string chain(size_t depth, size_t firstOrder) {
  std::string out;
  // Builds from the inside out, with i running from depth down to 1 and each step wrapping the
  // string so far. For example, chain(2, 10) first makes point(11) and then point(10, point(11)),
  // so the order rises with depth.
  for (size_t i = depth; i > 0; --i) out = point(firstOrder + i - 1, out);
  return out;
}

// A container whose only rootfile has a media type but no full-path.
const Entry kRootfileWithoutPath = deflated("META-INF/container.xml",
                                            "<container><rootfiles><rootfile media-type=\"application/oebps-package+xml\"/>"
                                            "</rootfiles></container>");
// A navigation file whose one point has content but no navLabel.
const Entry kPointWithoutLabel = deflated(
    "OEBPS/toc.ncx", "<ncx><navMap><navPoint playOrder=\"1\"><content src=\"one.xhtml\"/></navPoint></navMap></ncx>");

Entry packageWithoutMetadata() {
  return withPackage([](EPUBParts& parts) { parts.metadata = ""; });
}

// Pages of `mebibytes` MiB of zeros each (a deflate bomb of about a thousandth of that), in the spine or
// only in the manifest.
std::string zeroPages(std::uint64_t mebibytes, size_t count, bool inSpine) {
  EPUBParts parts;
  // Each zero page gets a manifest item, which has no media-type, and gets an itemref only when
  // inSpine.
  for (size_t i = 0; i < count; ++i) {
    std::string id = "z" + std::to_string(i);
    parts.manifest += "<item id=\"" + id + "\" href=\"" + id + ".xhtml\"/>";
    if (inSpine) parts.spine += "<itemref idref=\"" + id + "\"/>";
  }
  // The bomb entries are appended after the default entries, so the two normal pages stay in the
  // book.
  auto entries = parts.entries();
  for (size_t i = 0; i < count; ++i) entries.push_back(archive_fixtures::zeroBombEntry("OEBPS/z" + std::to_string(i) + ".xhtml", mebibytes));
  return archive_fixtures::rawZip(entries);
}

// --- CHM ---

using chm_forge::Book;
using chm_forge::Chunk;

// Object paths for the LZX control data, the compressed content and the reset table.
constexpr const char* kControlDataPath = "::DataSpace/Storage/MSCompressed/ControlData";
constexpr const char* kContentPath = "::DataSpace/Storage/MSCompressed/Content";
constexpr const char* kResetTablePath =
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";
const std::string kPage = "<html><body><p>Forged page</p></body></html>";

// ThroughTheIndex hides the bad record behind an index chunk, InTenByteNumbers writes every
// directory number in ten bytes, and BehindAMisreadCount zeroes unknown28 in the header.
enum class Hiding { ThroughTheIndex, InTenByteNumbers, BehindAMisreadCount };

// A book whose "/#SYSTEM" lies in the compressed space, so that chmlib sets LZX up from `control`
// to read anything. Its control data is placed where only chmlib's own look-up finds it.
std::string lzxBook(const std::string& control, Hiding hiding) {
  Book book;
  // Space 1 at offset 0 places #SYSTEM in the compressed space, so reading it requires LZX to be
  // set up.
  std::string system = chm_forge::systemObject("", "Forged", "/index.htm");
  chm_forge::Entry resetTable = chm_forge::store(book, kResetTablePath, chm_forge::resetTable(0x8000, 64));
  chm_forge::Entry content = chm_forge::store(book, kContentPath, std::string(64, '\x5A'));
  // store places the object's bytes in the book and returns its directory entry. Both control-data
  // records use one path, one bad and one good.
  chm_forge::Entry bad = chm_forge::store(book, kControlDataPath, control);
  chm_forge::Entry good = chm_forge::store(book, kControlDataPath, chm_forge::controlData(2, 2, 1));
  Chunk files, spaces;
  files.entries = {{"/", 0, 0, 0}, {"/#SYSTEM", 1, 0, system.size()}};
  // The bad record always goes in the spaces group. Only ThroughTheIndex uses the good one.
  spaces.entries = {content, bad, resetTable};
  switch (hiding) {
    case Hiding::ThroughTheIndex: {
      // The listing chain meets a sane record first; the index leads to the other one.
      files.entries.push_back(good);
      files.next = 1;
      Chunk index;
      index.index = true;
      index.children = {{"/", 0}, {"::", 1}};
      book.chunks = {files, spaces, index};
      book.indexRoot = 2;
      break;
    }
    case Hiding::InTenByteNumbers:
      // Every entry in the spaces group is re-encoded with ten-byte numbers, and the group then
      // joins the single listing chunk.
      for (auto& entry : spaces.entries) entry.numberBytes = 10;
      files.entries.insert(files.entries.end(), spaces.entries.begin(), spaces.entries.end());
      book.chunks = {files};
      break;
    case Hiding::BehindAMisreadCount:
      files.entries.insert(files.entries.end(), spaces.entries.begin(), spaces.entries.end());
      book.chunks = {files};
      // Everything sits in one listing chunk, and the header's unknown28 is set to 0.
      book.unknown28 = 0;
      break;
  }
  return chm_forge::write(book);
}

// A readable book of one page, its directory changed by `change`.
std::string plainCHM(std::function<void(Book&)> change, const std::string& contentsFile = {}) {
  // plainBook makes a readable one-page book, and contentsFile, when given, names its contents
  // object.
  Book book = chm_forge::plainBook({{"/index.htm", kPage}}, contentsFile);
  change(book);
  return chm_forge::write(book);
}

// A readable book with sound LZX tables (300 blocks) whose home page, an MHT page, its directory
// places beyond the compressed space. Copying the page out to unpack it, chmlib would take the
// bounds of a block past its table from the bytes that follow the table: from 0 to the end of the
// compressed content, far more than its block buffer holds.
std::string mhtBeyondTheCompressedSpace() {
  // The third argument makes /page.mht the home page.
  Book book = chm_forge::plainBook({{"/index.htm", kPage}}, "", "/page.mht");
  Chunk& listing = book.chunks[0];
  std::vector<std::uint64_t> starts;
  // 300 reset-table starts, spaced 0x100 bytes apart in the compressed data.
  for (std::uint64_t i = 0; i < 300; ++i) starts.push_back(i * 0x100);
  listing.entries.push_back(chm_forge::store(book, kResetTablePath, chm_forge::resetTable(300 * 0x8000, 300 * 0x100, starts)));
  listing.entries.push_back(chm_forge::store(book, kControlDataPath, chm_forge::controlData(2, 2, 1)));
  // With 0x8000 bytes per block (300 blocks over 300 * 0x8000), offset 400 * 0x8000 begins in
  // block 400, which is 100 blocks past the table.
  listing.entries.push_back({"/page.mht", 1, 400 * 0x8000, 100});
  book.content += std::string(8 * 200, '\0');  // what chmlib reads as the table entry of block 400
  // The compressed content is 0x20000 zero bytes, the span a bad block bound would cover.
  listing.entries.push_back(chm_forge::store(book, kContentPath, std::string(0x20000, '\0')));
  return chm_forge::write(book);
}

std::string contentsOf(size_t items) {
  // Flat list items, each a bare li holding an unquoted Name param and no Local.
  std::string hhc = "<html><body><ul>" + repeated(items, [](size_t) { return "<li><param name=Name value=x></li>"; });
  Book book = chm_forge::plainBook({{"/index.htm", kPage}, {"/toc.hhc", hhc + "</ul></body></html>"}}, "/toc.hhc");
  return chm_forge::write(book);
}

}  // namespace

TEST(HostileRegressions, EPUBArchivesThatTwoReadersReadDifferently) {
  // Each hostile part appears twice, once behind a second directory and once alone. Both must be
  // refused whichever directory a reader trusts.
  run({
      {"rootfile without path behind a second directory", ".epub", [] { return twoDirectories(kRootfileWithoutPath); },
       Outcome::Refused},
      {"package without metadata behind a second directory", ".epub", [] { return twoDirectories(packageWithoutMetadata()); },
       Outcome::Refused},
      {"navigation point without label behind a second directory", ".epub",
       [] { return twoDirectories(kPointWithoutLabel); }, Outcome::Refused},
      {"1 GiB page behind a second directory", ".epub",
       [] { return twoDirectories(archive_fixtures::zeroBombEntry("OEBPS/two.xhtml", 1024)); }, Outcome::Refused},
      {"3 GiB page behind a second directory", ".epub",
       [] { return twoDirectories(archive_fixtures::zeroBombEntry("OEBPS/two.xhtml", 3 * 1024)); }, Outcome::Refused},
      {"the same parts in the only directory", ".epub",
       [] {
         // Both hostile parts sit in the only directory, so there is no second directory to
         // disagree with, and the book must still be refused.
         return archive_fixtures::rawZip(replaced(replaced(EPUBParts().entries(), kRootfileWithoutPath), kPointWithoutLabel));
       },
       Outcome::Refused},
      {"package marked bzip2 but stored", ".epub",
       [] {
         auto entries = EPUBParts().entries();
         Entry package = archive_fixtures::storedEntry("OEBPS/content.opf", EPUBParts().package());
         package.method = 12;
         return archive_fixtures::rawZip(replaced(entries, package));
       },
       Outcome::Refused},
      {"name with NUL listed before the 1 GiB page of that name", ".epub",
       [] {
         auto entries = EPUBParts().entries();
         // Drops the last entry, two.xhtml, so that the two entries below take its place.
         entries.erase(entries.end() - 1);
         // A 19-byte name with an embedded NUL. Read as a C string it is OEBPS/two.xhtml, the same
         // name as the bomb after it.
         entries.push_back(deflated(std::string("OEBPS/two.xhtml\0pad", 19), EPUBParts().page));
         entries.push_back(archive_fixtures::zeroBombEntry("OEBPS/two.xhtml", 1024));
         return archive_fixtures::rawZip(entries);
       },
       Outcome::Refused},
      {"two entries of one name", ".epub",
       [] {
         auto entries = EPUBParts().entries();
         // entries[4] is one.xhtml (after mimetype, container, package and navigation), so the
         // archive lists it twice.
         entries.push_back(entries[4]);
         return archive_fixtures::rawZip(entries);
       },
       Outcome::Refused},
      {"local header naming another file", ".epub",
       [] {
         auto entries = EPUBParts().entries();
         // one.xhtml's local header names two.xhtml while the central directory still says
         // one.xhtml.
         entries[4].localName = "OEBPS/two.xhtml";
         return archive_fixtures::rawZip(entries);
       },
       Outcome::Refused},
      {"local header stating another size", ".epub",
       [] {
         auto entries = EPUBParts().entries();
         // one.xhtml's local header states a size of 1, which disagrees with the central
         // directory.
         entries[4].localDeclaredSize = 1;
         return archive_fixtures::rawZip(entries);
       },
       Outcome::Refused},
      {"entries with data descriptors (zero sizes in their local headers)", ".epub",
       [] {
         auto entries = EPUBParts().entries();
         // Starts from index 1, so mimetype keeps its sizes in its local header. A valid archive
         // of this kind must still open.
         for (size_t i = 1; i < entries.size(); ++i) entries[i].dataDescriptor = true;
         return archive_fixtures::rawZip(entries);
       },
       Outcome::Opens},
      {"a name longer than any buffer of 1 KiB", ".epub",
       [] {
         auto entries = EPUBParts().entries();
         // A 2000-character name; the book must still open.
         entries.push_back(deflated("OEBPS/" + std::string(2000, 'n') + ".png", "image"));
         return archive_fixtures::rawZip(entries);
       },
       Outcome::Opens},
  });
}

TEST(HostileRegressions, EPUBStructuresBeyondTheirBudgets) {
  // Each navigation shape totals its count as follows. 800 chains of 250 make 200 000 points. The
  // sawtooth's chain depths cycle from 1 to 250, and each chain starts at order i * 250, so no two
  // points share an order. The reverse case writes orders from 19000 down to 1.
  run({
      {"navigation map of 200 000 flat points", ".epub", [] { return navigationOf(repeated(200000, [](size_t i) { return point(i); })); },
       Outcome::Refused},
      {"navigation map of 200 000 points 250 deep", ".epub",
       [] { return navigationOf(repeated(800, [](size_t i) { return chain(250, i * 250); })); }, Outcome::Refused},
      {"navigation map of 200 000 points in a sawtooth", ".epub",
       [] { return navigationOf(repeated(1600, [](size_t i) { return chain(i % 250 + 1, i * 250); })); },
       Outcome::Refused},
      {"navigation map of 20 000 points in reverse play order", ".epub",
       [] { return navigationOf(repeated(19000, [](size_t i) { return point(19000 - i); })); }, Outcome::Refused},
      {"manifest of a million items", ".epub",
       [] {
         return epubWith([](EPUBParts& parts) {
           // A million items with distinct ids, all pointing at href x, follow the three default
           // items.
           parts.manifest += repeated(1000000, [](size_t i) { return "<item id=\"i" + std::to_string(i) + "\" href=\"x\"/>"; });
         });
       },
       Outcome::Refused},
      {"spine of 100 000 items", ".epub",
       [] { return epubWith([](EPUBParts& parts) { parts.spine = repeated(100000, [](size_t) { return "<itemref idref=\"one\"/>"; }); }); },
       Outcome::Refused},
      {"spine whose every look-up walks a long manifest", ".epub",
       [] {
         return epubWith([](EPUBParts& parts) {
           // 15 000 items come before the real item with id 'one', so a linear search for that id
           // passes all of them, once for each of the 5 000 itemrefs.
           parts.manifest = repeated(15000, [](size_t i) { return "<item id=\"i" + std::to_string(i) + "\" href=\"one.xhtml\"/>"; }) +
                            parts.manifest;
           parts.spine = repeated(5000, [](size_t) { return "<itemref idref=\"one\"/>"; });
         });
       },
       Outcome::Refused},
  });
}

TEST(HostileRegressions, EPUBZipBombs) {
  // Totals: one 250 MiB spine page; forty of them, 10 000 MiB; five 120 MiB pages, 600 MiB; and
  // seventeen 127 MiB pages listed only in the manifest, 2159 MiB.
  run({
      {"one page of 250 MiB", ".epub", [] { return zeroPages(250, 1, true); }, Outcome::Refused},
      {"forty pages of 250 MiB", ".epub", [] { return zeroPages(250, 40, true); }, Outcome::Refused},
      {"five pages of 120 MiB, more than libepub may read while opening", ".epub",
       [] { return zeroPages(120, 5, true); }, Outcome::Refused},
      {"seventeen images of 127 MiB, more than a whole book may hold", ".epub",
       [] { return zeroPages(127, 17, false); }, Outcome::Refused},
  });
}

TEST(HostileRegressions, CHMControlDataFoundWhereChmlibFindsIt) {
  // Each hiding mode carries one bad control record, as its case name states: a window of zero, a
  // window LZX cannot use, and no blocks per reset.
  run({
      {"window of zero reached through the index", ".chm", [] { return lzxBook(chm_forge::controlData(2, 0, 1), Hiding::ThroughTheIndex); },
       Outcome::Refused},
      {"window LZX cannot use, in ten-byte numbers", ".chm",
       [] { return lzxBook(chm_forge::controlData(128, 128, 1), Hiding::InTenByteNumbers); }, Outcome::Refused},
      {"no blocks per reset, behind a misread chunk count", ".chm",
       [] { return lzxBook(chm_forge::controlData(2, 2, 0), Hiding::BehindAMisreadCount); }, Outcome::Refused},
  });
}

TEST(HostileRegressions, CHMDirectoriesThatLoopOrLeave) {
  // The unchanged forged book must open, so each refusal after it comes from its own change. A
  // next of 7 points past the only chunk. The MHT case must open, which shows that a bad block
  // bound is handled without refusing the book.
  run({
      {"a forged book with a sound directory", ".chm", [] { return plainCHM([](Book&) {}); }, Outcome::Opens},
      {"listing chunk followed by itself", ".chm", [] { return plainCHM([](Book& book) { book.chunks[0].next = 0; }); },
       Outcome::Refused},
      {"listing chunk followed by an earlier one", ".chm",
       [] {
         // A second chunk listing one other page links back to chunk 0, and chunk 0 now links to
         // it, forming a two-chunk loop.
         return plainCHM([](Book& book) {
           Chunk second;
           second.entries = {{"/other.htm", 0, 0, 1}};
           second.next = 0;
           book.chunks[0].next = 1;
           book.chunks.push_back(second);
         });
       },
       Outcome::Refused},
      {"listing chain leaving the directory", ".chm", [] { return plainCHM([](Book& book) { book.chunks[0].next = 7; }); },
       Outcome::Refused},
      {"index chunk whose child is itself", ".chm",
       [] {
         // An index chunk appended at position 1 becomes the index root and sends '/' to chunk 1,
         // that is, to itself.
         return plainCHM([](Book& book) {
           Chunk index;
           index.index = true;
           index.children = {{"/", 1}};
           book.chunks.push_back(index);
           book.indexRoot = 1;
         });
       },
       Outcome::Refused},
      {"entry with an empty name", ".chm", [] { return plainCHM([](Book& book) { book.chunks[0].entries.push_back({"", 0, 0, 1}); }); },
       Outcome::Refused},
      {"MHT page beyond the compressed space", ".chm", mhtBeyondTheCompressedSpace, Outcome::Opens},
  });
}

TEST(HostileRegressions, CHMContentsBeyondTheirBudget) {
  // A million and 250 000 items are refused while 1 000 open, so the contents budget lies between
  // 1 000 and 250 000 items.
  run({
      {"contents file of a million flat items", ".chm", [] { return contentsOf(1000000); }, Outcome::Refused},
      {"contents file of 250 000 items", ".chm", [] { return contentsOf(250000); }, Outcome::Refused},
      {"contents file of 1 000 items", ".chm", [] { return contentsOf(1000); }, Outcome::Opens},
  });
}
