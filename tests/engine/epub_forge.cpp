/*
 * Assembles the forged EPUB: package() and navigation() wrap the editable fragments of EPUBParts
 * in their root elements, and entries() lays out the archive entries for archive_fixtures' raw ZIP
 * writer.
 */
#include "tests/engine/epub_forge.h"

namespace epub_forge {

using archive_fixtures::RawZipEntry;

RawZipEntry deflated(std::string name, const std::string& bytes) {
  // The entry carries the uncompressed size and CRC of the original bytes next to the deflated
  // data, so every check a reader makes agrees with the content.
  return archive_fixtures::deflatedEntry(std::move(name), archive_fixtures::deflateRaw(bytes), bytes.size(),
                                         archive_fixtures::crc32Of(bytes));
}

std::string EPUBParts::package() const {
  return "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" "
         "unique-identifier=\"BookId\">" + metadata + "<manifest>" + manifest + "</manifest><spine toc=\"ncx\">" + spine +
         "</spine></package>";
}

std::string EPUBParts::navigation() const {
  return "<?xml version=\"1.0\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\"><navMap>" +
         navPoints + "</navMap></ncx>";
}

std::vector<RawZipEntry> EPUBParts::entries() const {
  // mimetype stays stored, not deflated, and comes first, as the EPUB container format requires.
  std::vector<RawZipEntry> entries{archive_fixtures::storedEntry("mimetype", "application/epub+zip"),
                                   deflated("META-INF/container.xml", container), deflated("OEBPS/content.opf", package()),
                                   deflated("OEBPS/toc.ncx", navigation())};
  // Pages follow in vector order under OEBPS/. A page is only found when a manifest href matches
  // its name.
  for (const auto& [name, bytes] : pages) entries.push_back(deflated("OEBPS/" + name, bytes));
  return entries;
}

}  // namespace epub_forge
