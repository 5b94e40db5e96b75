/*
 * Builds the benchmark books from a fixed pseudo-random word stream: English pages written both as
 * CHM source files and as an unpacked EPUB folder, and Japanese pages for a second CHM. Each
 * generator adds pages of at least kPageBytes of HTML until the running byte count reaches the
 * requested size, then records the page count and that byte total in the GeneratedBook and hands
 * the files to the book_fixtures helpers to build the final book file. Each call starts a fresh
 * Random, which restarts the same sequence, so repeated runs produce identical books. A few chosen
 * page indices get one extra sentence holding the rare term.
 */
#include "bench/search/generated_books.h"

#include <cstdint>
#include <vector>

#include "tests/engine/book_fixtures.h"

namespace fs = std::filesystem;

namespace search_bench {

namespace {

// Minimum size of an English body or a Japanese page before it is closed; whole paragraphs are
// added, so a page can run past it by up to one paragraph.
constexpr std::size_t kPageBytes = 25000;

// A fixed sequence, so every run measures the same book.
struct Random {
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  // Advances a 64-bit linear congruential state and keeps only its top 31 bits, so results stay
  // below 2^31; the low bits of a power-of-two-modulus generator repeat with short periods.
  std::uint32_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
  }
};

// None of these words is the frequent, rare or missing term, so those terms appear only where the
// generator plants them.
const std::vector<std::string> kWords = {
    "the", "of", "and", "to", "in", "is", "was", "that", "for", "on", "with", "as", "by", "at", "from", "his", "her",
    "they", "which", "were", "been", "have", "their", "would", "there", "about", "into", "than", "other", "time",
    "people", "water", "mountain", "village", "morning", "evening", "window", "garden", "letter", "silence", "stone",
    "journey", "harbour", "lantern", "winter", "summer", "whisper", "shadow", "meadow", "bridge", "castle", "forest",
    "travellers", "merchant", "distance", "quietly", "suddenly", "remembered", "answered", "followed", "between"};

// Six sentences of fourteen words; for each word, one draw that is a multiple of 23 yields
// kFrequentTerm, otherwise a second draw picks from kWords.
std::string englishParagraph(Random& r) {
  std::string p = "<p>";
  for (int sentence = 0; sentence < 6; ++sentence) {
    for (int w = 0; w < 14; ++w) {
      std::string word = r.next() % 23 == 0 ? kFrequentTerm : kWords[r.next() % kWords.size()];
      // Capitalises the first word of each sentence, so the frequent term sometimes appears as
      // "River"; the cast through unsigned char keeps toupper defined for every byte.
      if (w == 0) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
      p += word;
      p += w == 13 ? ". " : " ";
    }
  }
  return p + "</p>\n";
}

std::string englishBody(Random& r, std::size_t index, bool rare) {
  std::string body = "<h1>Chapter " + std::to_string(index) + "</h1>\n";
  while (body.size() < kPageBytes) body += englishParagraph(r);
  // Appended after the size loop, so the rare sentence never counts toward the kPageBytes check.
  if (rare) body += std::string("<p>A vein of ") + kRareTerm + " ran under the hill.</p>\n";
  return body;
}

std::string pageName(std::size_t i, const char* extension) {
  char name[32];
  // Zero-pads to five digits, e.g. i = 42 with "htm" gives "p00042.htm", so names sort in page
  // order for indices below 100000.
  std::snprintf(name, sizeof name, "p%05zu.%s", i, extension);
  return name;
}

}  // namespace

void makeEnglishBooks(const fs::path& work, std::size_t bytes, GeneratedBook& chm, GeneratedBook& epub) {
  Random r;
  book_fixtures::Files chmFiles, contents;
  fs::path epubFolder = work / "epub";
  std::string manifest, spine, navMap;
  std::size_t total = 0;
  // Stops once the total reaches bytes, so the last page may overshoot; with bytes = 0 no page is
  // made and both page counts stay 0.
  for (std::size_t i = 0; total < bytes; ++i) {
    // Picks pages 7, 500, 1497, 2494, …, so how many pages hold the rare term depends on how many
    // pages the size yields.
    bool rare = i == 7 || i % 997 == 500;
    std::string body = englishBody(r, i, rare);
    std::string title = "Chapter " + std::to_string(i);
    std::string html = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><title>" +
                       title + "</title><style>p { margin: 0 }</style></head><body>\n" + body + "</body></html>\n";
    // Only the CHM page HTML is counted; the XHTML copy has a different wrapper and is not
    // included in htmlBytes.
    total += html.size();
    chmFiles.push_back({pageName(i, "htm"), html});
    contents.push_back({title, pageName(i, "htm")});
    std::string xhtml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>" +
                        title + "</title></head><body>\n" + body + "</body></html>\n";
    // EPUB pages go to disk at once, while CHM pages are kept in memory until generateCHM runs
    // after the loop.
    book_fixtures::writeFile(epubFolder / "OEBPS" / pageName(i, "xhtml"), xhtml);
    std::string id = "p" + std::to_string(i);
    manifest += "<item id=\"" + id + "\" href=\"" + pageName(i, "xhtml") + "\" media-type=\"application/xhtml+xml\"/>\n";
    spine += "<itemref idref=\"" + id + "\"/>\n";
    // playOrder counts from 1, so page i gets i + 1.
    navMap += "<navPoint id=\"n" + id + "\" playOrder=\"" + std::to_string(i + 1) + "\"><navLabel><text>" + title +
              "</text></navLabel><content src=\"" + pageName(i, "xhtml") + "\"/></navPoint>\n";
    epub.pages = chm.pages = i + 1;
  }
  chm.htmlBytes = epub.htmlBytes = total;
  chm.file = book_fixtures::generateCHM(work / "chm", chmFiles, contents);

  book_fixtures::writeFile(epubFolder / "mimetype", "application/epub+zip");
  book_fixtures::writeFile(epubFolder / "META-INF" / "container.xml",
                           "<?xml version=\"1.0\"?>\n<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
                           "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
                           "</rootfiles></container>\n");
  // The manifest lists the ncx item ahead of the pages because the spine's toc attribute refers to
  // it by id.
  book_fixtures::writeFile(epubFolder / "OEBPS" / "content.opf",
                           "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"id\">"
                           "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Generated</dc:title>"
                           "<dc:identifier id=\"id\">search-bench</dc:identifier><dc:language>en</dc:language></metadata>\n<manifest>\n"
                           "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n" + manifest +
                           "</manifest>\n<spine toc=\"ncx\">\n" + spine + "</spine></package>\n");
  book_fixtures::writeFile(epubFolder / "OEBPS" / "toc.ncx",
                           "<?xml version=\"1.0\"?>\n<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">"
                           "<head/><docTitle><text>Generated</text></docTitle><navMap>\n" + navMap + "</navMap></ncx>\n");
  epub.file = book_fixtures::zipEPUB(epubFolder, work / "book.epub");
}

GeneratedBook makeCJKBook(const fs::path& work, std::size_t bytes) {
  const std::vector<std::string> sentences = {"吾輩は猫である。", "名前はまだ無い。", "どこで生れたかとんと見当がつかぬ。",
                                              "何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。",
                                              "春の日差しが庭の石を温めていた。", "遠くで汽車の音が聞こえる。"};
  Random r;
  GeneratedBook book;
  book_fixtures::Files files, contents;
  // The same seed is used here, but this page structure draws from the sequence differently than
  // the English pages do.
  for (std::size_t i = 0; book.htmlBytes < bytes; ++i) {
    std::string html = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><title>第" +
                       std::to_string(i) + "章</title></head><body>\n";
    while (html.size() < kPageBytes) {
      html += "<p>";
      for (int k = 0; k < 8; ++k) html += sentences[r.next() % sentences.size()];
      html += "</p>\n";
    }
    // Plants the rare term on pages 3, 50, 151, 252, …; the size check has already run, as on the
    // English side.
    if (i == 3 || i % 101 == 50) html += std::string("<p>") + kCJKRareTerm + "の門は閉ざされていた。</p>\n";
    html += "</body></html>\n";
    // size() counts UTF-8 bytes, not characters, so each Japanese character adds several bytes
    // toward the limit.
    book.htmlBytes += html.size();
    files.push_back({pageName(i, "htm"), html});
    contents.push_back({"第" + std::to_string(i) + "章", pageName(i, "htm")});
    book.pages = i + 1;
  }
  book.file = book_fixtures::generateCHM(work / "cjk", files, contents);
  return book;
}

}  // namespace search_bench
