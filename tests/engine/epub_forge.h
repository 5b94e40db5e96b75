#pragma once
// The parts of a small valid EPUB, to change one at a time and zip with the archive fixtures' raw
// writer (which can also make archives no honest tool writes). Used by the hostile-book tests and
// the EPUB fuzz target.
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/archive/archive_fixtures.h"

namespace epub_forge {

struct EPUBParts {
  std::string container = "<?xml version=\"1.0\"?><container version=\"1.0\" "
                          "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                          "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
                          "</rootfiles></container>";
  std::string metadata = "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Forged</dc:title>"
                         "<dc:identifier id=\"BookId\">urn:uuid:forged</dc:identifier><dc:language>en</dc:language>"
                         "</metadata>";
  std::string manifest = "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                         "<item id=\"one\" href=\"one.xhtml\" media-type=\"application/xhtml+xml\"/>"
                         "<item id=\"two\" href=\"two.xhtml\" media-type=\"application/xhtml+xml\"/>";
  std::string spine = "<itemref idref=\"one\"/><itemref idref=\"two\"/>";
  std::string navPoints = "<navPoint id=\"p1\" playOrder=\"1\"><navLabel><text>One</text></navLabel>"
                          "<content src=\"one.xhtml\"/></navPoint>";
  std::string page = "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>P</title></head><body><p>Text</p></body></html>";
  // Pages by their name in the archive's "OEBPS" folder, after the package and navigation files.
  std::vector<std::pair<std::string, std::string>> pages = {{"one.xhtml", page}, {"two.xhtml", page}};

  std::string package() const;
  std::string navigation() const;
  // mimetype (stored), container.xml, content.opf, toc.ncx, the pages (deflated), in order.
  std::vector<archive_fixtures::RawZipEntry> entries() const;
};

// An entry of the bytes, deflated.
archive_fixtures::RawZipEntry deflated(std::string name, const std::string& bytes);

}  // namespace epub_forge
