#pragma once
// Test fonts made from an installed font file: a copy with its family name, weight class or italic
// angle changed, so tests can have faces with any name and traits without shipping font files.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace testing_support {

// The DejaVu fonts the tests use (package fonts-dejavu-core).
std::filesystem::path dejaVuFont(const std::string& fileName);  // e.g. "DejaVuSans.ttf"

struct FontVariant {
  std::optional<std::string> family;  // replaces the whole name table (family, style, full and PostScript name)
  std::string style = "Regular";      // the style name written with a new family; the PostScript name
                                      // is made of both, so faces of one family differ by their style
  std::optional<std::uint16_t> weightClass;  // OS/2 usWeightClass
  std::optional<double> italicAngle;         // post table, degrees
  bool symbolEncoded = false;  // a symbol font's cmap: its glyphs at codes of its own, none at a character's
  bool symbolsForLetters = false;  // a symbol font's Unicode cmap: the letters' codes draw other glyphs
};

// Writes the variant of a TrueType file to `destination`; throws when the source is not TrueType.
void writeFontVariant(const std::filesystem::path& source, const std::filesystem::path& destination,
                      const FontVariant& variant);

}  // namespace testing_support
