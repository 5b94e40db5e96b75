#pragma once
// ZIP archives written byte by byte, including ones no honest tool writes: entries whose local
// header contradicts the directory, names with NUL, any method number, deflate streams that inflate
// to gigabytes, and more than one central directory. Used by the hostile-book tests and the EPUB
// fuzz target.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zip_forge {

struct Entry {
  std::string name;  // raw bytes, NUL allowed
  std::string data;  // as stored (deflated already when `method` is 8 and `stored` is set)
  std::uint16_t method = 8;
  // When set, `data` is written as it stands and these describe it; else `data` is the content,
  // deflated for method 8 and stored otherwise.
  bool stored = false;
  std::uint64_t inflatedSize = 0;
  std::uint32_t crc = 0;
  // Local header values that differ from the directory's.
  std::optional<std::string> localName;
  std::optional<std::uint16_t> localMethod;
  std::optional<std::uint32_t> localSize;
  bool dataDescriptor = false;  // sizes and checksum after the data; zeros in the local header
};

// An entry of `size` zero bytes as a deflate stream of about size / 1000 bytes, made without
// inflating anything.
Entry zeros(std::string name, std::uint64_t size);

// Local records of every entry in order, then one central directory and end record for each list
// of entry indices (all entries when `directories` is empty).
std::string write(const std::vector<Entry>& entries, const std::vector<std::vector<size_t>>& directories = {});

// The files of a small valid EPUB: mimetype, container, package (with `manifest` and `spine`
// inserted), navigation map (with `navPoints` inserted) and pages one.xhtml and two.xhtml.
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

  std::string package() const;
  std::string navigation() const;
  // mimetype, container.xml, content.opf, toc.ncx, one.xhtml, two.xhtml, in that order.
  std::vector<Entry> entries() const;
};

}  // namespace zip_forge
