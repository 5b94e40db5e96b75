#pragma once
// Fonts: font files read with FreeType, registered for the process and listed through fontconfig,
// the glyph advances of a face at a size, the system font and the text styles, and the metrics that
// layout needs (through the text measurer, so tests can fix them).
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/text_measurer.h"
#include "platform/ui/trait_collection.h"

namespace ui {

enum class FontWeight { UltraLight, Thin, Light, Regular, Medium, Semibold, Bold, Heavy, Black };
// The platform's text styles; their sizes follow the reader's preferred text size.
enum class TextStyle { LargeTitle, Title1, Title2, Title3, Headline, Subheadline, Body, Callout, Footnote, Caption1, Caption2 };

// The first face of a font file, as the font registry needs it.
struct FontFileFace {
  std::string familyName;
  std::string postScriptName;  // empty when the file names none
  // The weight trait, -1.0 (thinnest) to 1.0 (heaviest), 0 for regular.
  float weight = 0.0f;
  bool italic = false;
};

// The weight trait of an OS/2 weight class (1 to 1000), by hundreds: 100 → -0.8, 200 → -0.6,
// 300 → -0.4, 400 → 0, 500 → 0.23, 600 → 0.3, 700 → 0.4, 800 → 0.56, 900 → 0.62.
float weightTraitForWeightClass(unsigned weightClass);

class Font {
 public:
  // The size of a font created without one.
  static constexpr double kDefaultPointSize = 12.0;

  // None when FreeType cannot read the file or it has no family name. The weight comes from the
  // OS/2 table (the bold style flag without one); the face is italic when the post table's italic
  // angle is not 0 or the italic style flag is set.
  static std::optional<FontFileFace> faceOfFile(const std::filesystem::path& file);

  // Makes the files' fonts available to this process only; false when none could be added.
  static bool registerFontFiles(const std::vector<std::filesystem::path>& files);
  // Counts the registrations that added fonts (a measurer refreshes its font set when it moves).
  static unsigned registrationGeneration();
  // The family names of the installed fonts and the ones this process registered.
  static std::set<std::string> familyNames();
  // The family's name as the installed fonts spell it, found the way fontconfig compares family names
  // (ignoring case and blanks); none when no installed or registered font has that family.
  static std::optional<std::string> installedFamilyName(std::string_view family);
  // The installed family the desktop draws a generic family ("serif", "monospace") in; empty when no
  // font is installed.
  static std::string genericFamilyName(std::string_view generic);
  // The PostScript names of the family's faces (its regular face, its bold, its italic...), sorted;
  // empty when no font has that family.
  static std::vector<std::string> fontNamesForFamilyName(std::string_view family);

  // The font whose PostScript name, full name or family name is `name` (in that order of preference);
  // none when no font has that name. A size of 0 means kDefaultPointSize.
  static std::shared_ptr<Font> fontWithName(std::string_view name, double pointSize = 0);

  // The desktop's sans-serif face in the weight (the system font); never none, though with no font
  // installed at all it has no face and measures by its size alone.
  static std::shared_ptr<Font> systemFontOfSize(double pointSize, FontWeight weight = FontWeight::Regular);
  static std::shared_ptr<Font> boldSystemFontOfSize(double pointSize);
  // The system font of the text style at the text size (by default the application's).
  static std::shared_ptr<Font> preferredFontForTextStyle(TextStyle style);
  static std::shared_ptr<Font> preferredFontForTextStyle(TextStyle style, ContentSizeCategory category);
  // The same face at another size.
  std::shared_ptr<Font> fontWithSize(double pointSize) const;

  // The point size of body text: 17 scaled by the desktop's text scaling factor.
  static double preferredBodyFontSize();
  // Fixes the preferred size for tests (none: back to the desktop's).
  static void setPreferredBodyFontSizeForTesting(std::optional<double> size);

  const std::string& familyName() const { return familyName_; }
  // The PostScript name.
  const std::string& fontName() const { return fontName_; }
  double pointSize() const { return pointSize_; }
  const std::filesystem::path& file() const { return file_; }
  // The OS/2 weight class (400 regular, 700 bold) and slant.
  unsigned weightClass() const { return weightClass_; }
  bool isItalic() const { return italic_; }

  // Metrics through the text measurer.
  double ascender() const;
  double descender() const;  // negative
  double lineHeight() const;
  double capHeight() const;
  // The face's own metrics at this size (what the real measurer reports).
  FontMetrics designMetrics() const;

  // True when the face has a glyph for every character of the UTF-8 text at the character's own code,
  // each letter's glyph named after its letter: a symbol font draws no text, whether its glyphs stand at
  // codes of its own or at the letters' codes under names of their own.
  bool drawsText(std::string_view text) const;
  // The horizontal advance of the character's glyph in points; none when the font has no glyph for it.
  std::optional<double> advanceForCharacter(char32_t c) const;

  struct Face;  // the FreeType face, opened once per font
  Font(std::shared_ptr<Face> face, std::filesystem::path file, double pointSize);

 private:
  std::shared_ptr<Face> face_;
  std::filesystem::path file_;
  std::string familyName_, fontName_;
  double pointSize_;
  unsigned weightClass_ = 400;
  bool italic_ = false;
};

}  // namespace ui
