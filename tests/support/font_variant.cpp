#include "tests/support/font_variant.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace testing_support {

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t read32(const Bytes& b, size_t at) {
  return (std::uint32_t(b.at(at)) << 24) | (b.at(at + 1) << 16) | (b.at(at + 2) << 8) | b.at(at + 3);
}
void put16(Bytes& b, size_t at, std::uint16_t v) {
  b.at(at) = v >> 8;
  b.at(at + 1) = v & 0xFF;
}
void put32(Bytes& b, size_t at, std::uint32_t v) {
  put16(b, at, v >> 16);
  put16(b, at + 2, v & 0xFFFF);
}
void append16(Bytes& b, std::uint16_t v) {
  b.push_back(v >> 8);
  b.push_back(v & 0xFF);
}

// The offset of the directory entry of a table (tag, checksum, offset, length).
size_t directoryEntry(const Bytes& font, const char* tag) {
  std::uint16_t tables = (font.at(4) << 8) | font.at(5);
  for (size_t i = 0; i < tables; ++i) {
    size_t entry = 12 + 16 * i;
    if (std::equal(tag, tag + 4, font.begin() + entry)) return entry;
  }
  throw std::runtime_error(std::string("font has no table ") + tag);
}

// A name table (format 0) with Windows Unicode names; only ASCII names are needed by the tests.
Bytes nameTable(const std::string& family, const std::string& style) {
  // A PostScript name keeps to letters and digits.
  auto postScript = [](std::string text) {
    std::erase_if(text, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
    return text;
  };
  const std::pair<std::uint16_t, std::string> names[] = {
      {1, family}, {2, style}, {4, family + " " + style}, {6, postScript(family) + "-" + postScript(style)}};
  Bytes table, strings;
  append16(table, 0);
  append16(table, std::size(names));
  append16(table, 6 + 12 * std::size(names));
  for (const auto& [id, text] : names) {
    append16(table, 3);
    append16(table, 1);
    append16(table, 0x409);
    append16(table, id);
    append16(table, text.size() * 2);
    append16(table, strings.size());
    for (unsigned char c : text) append16(strings, c);
  }
  table.insert(table.end(), strings.begin(), strings.end());
  return table;
}

// A cmap of one format 4 subtable of the encoding (3: Windows) that maps the codes first to last to
// glyphs 1 on.
Bytes oneRangeCmap(std::uint16_t encoding, std::uint16_t first, std::uint16_t last) {
  Bytes table;
  for (std::uint16_t v : {0, 1, 3}) append16(table, v);  // version, one subtable, platform
  append16(table, encoding);
  append16(table, 0);
  append16(table, 12);
  // Format 4 with two segments, the second the closing U+FFFF.
  for (std::uint16_t v : {4, 32, 0, 4, 4, 1, 0}) append16(table, v);  // format, length, language, search fields
  for (std::uint16_t v : {last, std::uint16_t(0xFFFF), std::uint16_t(0), first, std::uint16_t(0xFFFF)})
    append16(table, v);                                      // ends, pad, starts
  append16(table, static_cast<std::uint16_t>(1 - first));  // idDelta: the first code is glyph 1
  for (std::uint16_t v : {1, 0, 0}) append16(table, v);
  return table;
}

// Points the table's directory entry at a new table at the end of the file.
void replaceTable(Bytes& font, const char* tag, const Bytes& table) {
  size_t entry = directoryEntry(font, tag);
  while (font.size() % 4) font.push_back(0);
  put32(font, entry + 8, font.size());
  put32(font, entry + 12, table.size());
  font.insert(font.end(), table.begin(), table.end());
}

}  // namespace

fs::path dejaVuFont(const std::string& fileName) { return fs::path("/usr/share/fonts/truetype/dejavu") / fileName; }

void writeFontVariant(const fs::path& source, const fs::path& destination, const FontVariant& variant) {
  std::ifstream in(source, std::ios::binary);
  Bytes font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (font.size() < 12 || read32(font, 0) != 0x00010000) throw std::runtime_error("not a TrueType file");
  if (variant.weightClass) put16(font, read32(font, directoryEntry(font, "OS/2") + 8) + 4, *variant.weightClass);
  if (variant.italicAngle) {
    put32(font, read32(font, directoryEntry(font, "post") + 8) + 4,
          static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(*variant.italicAngle * 65536))));
  }
  if (variant.family) replaceTable(font, "name", nameTable(*variant.family, variant.style));
  // Symbol-encoded (3, 0): the glyphs at U+F020 to U+F07E, where symbol fonts keep them. Unicode (3, 1):
  // the printable ASCII codes, each to a glyph that is not its character's.
  if (variant.symbolEncoded) replaceTable(font, "cmap", oneRangeCmap(0, 0xF020, 0xF07E));
  if (variant.symbolsForLetters) replaceTable(font, "cmap", oneRangeCmap(1, 0x20, 0x7E));
  std::ofstream(destination, std::ios::binary).write(reinterpret_cast<const char*>(font.data()), font.size());
}

}  // namespace testing_support
