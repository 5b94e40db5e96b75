/*
 * Backs Font with fontconfig, which finds and lists installed fonts, and with FreeType, which
 * reads an opened face's names, weight, italic flag, design metrics, advances and glyph coverage.
 * Font objects of any size share an opened face through Font::Face, which closes it. Each FreeType
 * call here runs under one mutex. System fonts are fontconfig's sans-serif match for each weight,
 * cached for the process. Layout metrics come from the current TextMeasurer rather than from the
 * face.
 */
#include "platform/ui/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H
#include <gio/gio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>

#include "platform/base/mutex.h"
#include "platform/base/strings.h"
#include "platform/ui/application.h"

namespace ui {

namespace fs = std::filesystem;

namespace {

// FreeType's library object may not be used from two threads at once; every call goes under this lock.
base::Mutex gFreeTypeMutex;

// Initialised on the first call only. A failed init leaves null and is never retried, so every
// later open fails.
FT_Library freeType() REQUIRES(gFreeTypeMutex) {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return library;
}

// Answers null when FreeType is unavailable or the file or face index cannot be opened; the caller
// owns the returned face.
FT_Face openFace(const fs::path& file, int index) REQUIRES(gFreeTypeMutex) {
  FT_Library library = freeType();
  FT_Face face = nullptr;
  if (!library || FT_New_Face(library, file.c_str(), index, &face) != 0) return nullptr;
  return face;
}

std::string postScriptName(FT_Face face) REQUIRES(gFreeTypeMutex) {
  const char* name = FT_Get_Postscript_Name(face);
  return name ? name : "";
}

FcConfig* fontConfig() {
  // FcInit runs once. The current config is reused for every query, and registered application
  // fonts are added to it.
  static FcConfig* config = [] {
    FcInit();
    return FcConfigGetCurrent();
  }();
  return config;
}

// Reads only the first value of the object; a missing value gives none.
std::optional<std::string> fcString(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(value));
}

// The file and face index of the first font whose `object` is `name`.
std::optional<std::pair<fs::path, int>> findFont(const char* object, std::string_view name) {
  std::string text(name);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, object, reinterpret_cast<const FcChar8*>(text.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr);
  FcFontSet* set = FcFontList(fontConfig(), pattern, objects);
  std::optional<std::pair<fs::path, int>> found;
  if (set && set->nfont > 0) {
    // Prefer the upright, regular face of a family.
    auto score = [](FcPattern* p) {
      int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
      FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(p, FC_SLANT, 0, &slant);
      // Slant outweighs any weight difference. A missing property counts as regular or roman, so
      // it scores 0. An italic regular scores 1000, while a roman bold scores 120 (200 − 80).
      return std::abs(weight - FC_WEIGHT_REGULAR) + (slant != FC_SLANT_ROMAN ? 1000 : 0);
    };
    // min_element keeps the first of equal scores, so ties go to fontconfig's listing order.
    FcPattern* best = *std::min_element(set->fonts, set->fonts + set->nfont,
                                        [&](FcPattern* a, FcPattern* b) { return score(a) < score(b); });
    int index = 0;
    FcPatternGetInteger(best, FC_INDEX, 0, &index);
    if (auto file = fcString(best, FC_FILE)) found = std::make_pair(fs::path(*file), index);
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

// The first value of `object` of every font of the family (of every font with none), each once.
std::set<std::string> listed(const char* object, std::optional<std::string_view> family = std::nullopt) {
  std::set<std::string> values;
  FcPattern* pattern = FcPatternCreate();
  if (family) {
    std::string text(*family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(text.c_str()));
  }
  FcObjectSet* objects = FcObjectSetBuild(object, nullptr);
  if (FcFontSet* set = FcFontList(fontConfig(), pattern, objects)) {
    for (int i = 0; i < set->nfont; ++i) {
      // The set removes duplicates and sorts, so callers get each name once, in byte order.
      if (auto value = fcString(set->fonts[i], object)) values.insert(*value);
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return values;
}

base::Mutex gPreferredSizeMutex;
std::optional<double> gPreferredSizeForTesting GUARDED_BY(gPreferredSizeMutex);

// The desktop's text scaling factor (GNOME's interface setting), 1 when the setting is not installed.
double desktopTextScale() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return 1.0;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
  if (!schema) return 1.0;
  double scale = 1.0;
  if (g_settings_schema_has_key(schema, "text-scaling-factor")) {
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    scale = g_settings_get_double(settings, "text-scaling-factor");
    g_object_unref(settings);
  }
  g_settings_schema_unref(schema);
  // A zero or negative setting is treated as no scaling.
  return scale > 0 ? scale : 1.0;
}

}  // namespace

// Shared by every Font made from one opened face; the last owner closes it under the FreeType
// lock.
struct Font::Face {
  FT_Face face = nullptr;
  ~Face() {
    base::MutexLock lock(gFreeTypeMutex);
    if (face) FT_Done_Face(face);
  }
};

// Rounds the weight class to the nearest hundred, clamps it to bands 1 to 9 and looks up that
// band. For example, 650 gives band 7 and 20 gives band 1, while 0 answers 0.
float weightTraitForWeightClass(unsigned weightClass) {
  static constexpr float kTraits[] = {-0.8f, -0.6f, -0.4f, 0.0f, 0.23f, 0.3f, 0.4f, 0.56f, 0.62f};
  if (weightClass == 0) return 0.0f;
  unsigned band = std::clamp((weightClass + 50) / 100, 1u, 9u);
  return kTraits[band - 1];
}

// Reads only the file's first face, and a face without a family name gives none. The weight comes
// from the OS/2 weight class when that table is usable, otherwise from the bold flag as class 700.
// Italic comes from a nonzero italic angle or the italic flag.
std::optional<FontFileFace> Font::faceOfFile(const fs::path& file) {
  base::MutexLock lock(gFreeTypeMutex);
  FT_Face face = openFace(file, 0);
  if (!face) return std::nullopt;
  std::optional<FontFileFace> result;
  if (face->family_name && *face->family_name) {
    FontFileFace info;
    info.familyName = face->family_name;
    info.postScriptName = postScriptName(face);
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF) info.weight = weightTraitForWeightClass(os2->usWeightClass);
    else info.weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? weightTraitForWeightClass(700) : 0.0f;
    auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    info.italic = (post && post->italicAngle != 0) || (face->style_flags & FT_STYLE_FLAG_ITALIC);
    result = std::move(info);
  }
  // The face is closed here rather than kept, since only its description is answered.
  FT_Done_Face(face);
  return result;
}

namespace {
// Counts registration calls that added at least one file, not files.
std::atomic<unsigned> gRegistrations{0};
}

bool Font::registerFontFiles(const std::vector<fs::path>& files) {
  bool any = false;
  for (const auto& file : files) {
    if (FcConfigAppFontAddFile(fontConfig(), reinterpret_cast<const FcChar8*>(file.c_str()))) any = true;
  }
  if (any) ++gRegistrations;
  return any;
}

unsigned Font::registrationGeneration() { return gRegistrations; }

std::set<std::string> Font::familyNames() { return listed(FC_FAMILY); }

std::optional<std::string> Font::installedFamilyName(std::string_view family) {
  if (family.empty()) return std::nullopt;
  // Family names compare as fontconfig compares them: blanks and case do not count.
  auto key = [](std::string_view name) {
    std::string folded = base::lowercased(name);
    std::erase(folded, ' ');
    return folded;
  };
  std::string text(family);
  const std::string wanted = key(family);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(text.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  std::optional<std::string> found;
  if (FcFontSet* set = FcFontList(fontConfig(), pattern, objects)) {
    // A font may have several family names ("DejaVu Sans", "DejaVu Sans Condensed"): the one asked for.
    FcChar8* name = nullptr;
    // Tries every family name of every listed font until one matches the folded key. It answers
    // that name as the font spells it, so "dejavusans" yields "DejaVu Sans".
    for (int i = 0; i < set->nfont && !found; ++i)
      for (int n = 0; !found && FcPatternGetString(set->fonts[i], FC_FAMILY, n, &name) == FcResultMatch; ++n)
        if (key(reinterpret_cast<const char*>(name)) == wanted) found = reinterpret_cast<const char*>(name);
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

std::vector<std::string> Font::fontNamesForFamilyName(std::string_view family) {
  if (family.empty()) return {};
  std::set<std::string> names = listed(FC_POSTSCRIPT_NAME, family);
  return {names.begin(), names.end()};
}

namespace {

// Maps each weight onto fontconfig's scale; a value outside the enum falls back to regular.
int fcWeight(FontWeight weight) {
  switch (weight) {
    case FontWeight::UltraLight: return FC_WEIGHT_EXTRALIGHT;
    case FontWeight::Thin: return FC_WEIGHT_THIN;
    case FontWeight::Light: return FC_WEIGHT_LIGHT;
    case FontWeight::Regular: return FC_WEIGHT_REGULAR;
    case FontWeight::Medium: return FC_WEIGHT_MEDIUM;
    case FontWeight::Semibold: return FC_WEIGHT_SEMIBOLD;
    case FontWeight::Bold: return FC_WEIGHT_BOLD;
    case FontWeight::Heavy: return FC_WEIGHT_EXTRABOLD;
    case FontWeight::Black: return FC_WEIGHT_BLACK;
  }
  return FC_WEIGHT_REGULAR;
}

// The upright font fontconfig picks for the family in the weight, as the desktop configures it (a
// generic family such as "serif" gets the desktop's choice); the caller destroys it. None: no font at all.
FcPattern* bestMatch(const char* family, FontWeight weight) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, fcWeight(weight));
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  // Substitution fills in what the desktop configures, which is how a generic family becomes a
  // real one. FcFontMatch then answers the closest font, which need not belong to the family asked
  // for.
  FcConfigSubstitute(fontConfig(), pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(fontConfig(), pattern, &result);
  FcPatternDestroy(pattern);
  return match;
}

// The file and face index fontconfig picks for the sans-serif family in the weight.
std::optional<std::pair<fs::path, int>> matchSansSerif(FontWeight weight) {
  // The face index matters for collection files that hold several faces.
  FcPattern* match = bestMatch("sans-serif", weight);
  if (!match) return std::nullopt;
  std::optional<std::pair<fs::path, int>> found;
  int index = 0;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  if (auto file = fcString(match, FC_FILE)) found = std::make_pair(fs::path(*file), index);
  FcPatternDestroy(match);
  return found;
}

// A null face with an empty file records that no sans-serif face could be opened for that weight.
struct SystemFace {
  std::shared_ptr<Font::Face> face;
  fs::path file;
};

// Text style sizes at the platform's default text size, and their weights.
struct StyleSpec {
  double size;
  FontWeight weight;
};

StyleSpec styleSpec(TextStyle style) {
  switch (style) {
    case TextStyle::LargeTitle: return {34, FontWeight::Regular};
    case TextStyle::Title1: return {28, FontWeight::Regular};
    case TextStyle::Title2: return {22, FontWeight::Regular};
    case TextStyle::Title3: return {20, FontWeight::Regular};
    case TextStyle::Headline: return {17, FontWeight::Semibold};
    case TextStyle::Subheadline: return {15, FontWeight::Regular};
    case TextStyle::Body: return {17, FontWeight::Regular};
    case TextStyle::Callout: return {16, FontWeight::Regular};
    case TextStyle::Footnote: return {13, FontWeight::Regular};
    case TextStyle::Caption1: return {12, FontWeight::Regular};
    case TextStyle::Caption2: return {11, FontWeight::Regular};
  }
  // A value outside the enum gets the body size and weight.
  return {17, FontWeight::Regular};
}

// Points added to body text by each text size, smallest to largest.
double bodyDelta(ContentSizeCategory category) {
  switch (category) {
    case ContentSizeCategory::ExtraSmall: return -3;
    case ContentSizeCategory::Small: return -2;
    case ContentSizeCategory::Medium: return -1;
    case ContentSizeCategory::Large: return 0;
    case ContentSizeCategory::ExtraLarge: return 2;
    case ContentSizeCategory::ExtraExtraLarge: return 4;
    case ContentSizeCategory::ExtraExtraExtraLarge: return 6;
  }
  return 0;
}

}  // namespace

std::shared_ptr<Font> Font::systemFontOfSize(double pointSize, FontWeight weight) {
  struct Cache {
    base::Mutex mutex;
    std::map<FontWeight, SystemFace> faces GUARDED_BY(mutex);
  };
  static Cache cache;
  SystemFace system;
  {
    // One lock covers both lookup and insertion, so two threads asking for the same uncached
    // weight open one face, not two.
    base::MutexLock lock(cache.mutex);
    auto it = cache.faces.find(weight);
    if (it == cache.faces.end()) {
      SystemFace made;
      if (auto found = matchSansSerif(weight)) {
        made.face = std::make_shared<Face>();
        base::MutexLock ftLock(gFreeTypeMutex);
        made.face->face = openFace(found->first, found->second);
        if (!made.face->face) made.face.reset();
        else made.file = found->first;
      }
      // A failed match or open is cached too, so that weight stays faceless for the process, even
      // after fonts are registered.
      it = cache.faces.emplace(weight, std::move(made)).first;
    }
    system = it->second;
  }
  // A point size that is not positive becomes kDefaultPointSize.
  auto font = std::make_shared<Font>(system.face, system.file, pointSize > 0 ? pointSize : kDefaultPointSize);
  // Without a face the weight is all that is known.
  if (!system.face) font->weightClass_ = static_cast<unsigned>(fcWeight(weight) >= FC_WEIGHT_BOLD ? 700 : 400);
  return font;
}

std::string Font::genericFamilyName(std::string_view generic) {
  // Goes through the same substitution as the system font, so a generic name such as "monospace"
  // answers the family the desktop maps it to; no match gives an empty string.
  FcPattern* match = bestMatch(std::string(generic).c_str(), FontWeight::Regular);
  if (!match) return "";
  std::string family = fcString(match, FC_FAMILY).value_or("");
  FcPatternDestroy(match);
  return family;
}

std::shared_ptr<Font> Font::boldSystemFontOfSize(double pointSize) { return systemFontOfSize(pointSize, FontWeight::Bold); }

std::shared_ptr<Font> Font::preferredFontForTextStyle(TextStyle style) {
  return preferredFontForTextStyle(style, Application::sharedApplication()->preferredContentSizeCategory());
}

std::shared_ptr<Font> Font::preferredFontForTextStyle(TextStyle style, ContentSizeCategory category) {
  StyleSpec spec = styleSpec(style);
  // Every style scales by the body's factor and is rounded to whole points. Footnote (13) at
  // ExtraExtraExtraLarge becomes round(13 × 23 / 17) = 18, and Body at Large stays 17.
  double size = std::round(spec.size * (17 + bodyDelta(category)) / 17);
  return systemFontOfSize(size, spec.weight);
}

std::shared_ptr<Font> Font::fontWithSize(double pointSize) const {
  // Shares the opened face rather than reopening the file. Weight class and italic are copied
  // because a faceless font's weight is set after construction.
  auto font = std::make_shared<Font>(face_, file_, pointSize > 0 ? pointSize : kDefaultPointSize);
  font->weightClass_ = weightClass_;
  font->italic_ = italic_;
  return font;
}

// These follow the current TextMeasurer's metrics, so under the fixed measurer they come from its
// ratios; designMetrics reads the face itself.
double Font::ascender() const { return TextMeasurer::current().metricsOfFont(*this).ascender; }
double Font::descender() const { return TextMeasurer::current().metricsOfFont(*this).descender; }
double Font::lineHeight() const { return TextMeasurer::current().metricsOfFont(*this).lineHeight; }
double Font::capHeight() const { return TextMeasurer::current().metricsOfFont(*this).capHeight; }

FontMetrics Font::designMetrics() const {
  if (!face_ || !face_->face) {
    // Without a face, all four metrics are fixed fractions of the point size: 10 pt gives 9, −2.5,
    // 12 and 7.
    return {0.9 * pointSize_, -0.25 * pointSize_, 1.2 * pointSize_, 0.7 * pointSize_};
  }
  base::MutexLock lock(gFreeTypeMutex);
  FT_Face face = face_->face;
  // Font units become points through pointSize over units per em, and a zero em size makes every
  // metric zero. FreeType's descender is negative, so it stays negative here.
  double scale = face->units_per_EM ? pointSize_ / face->units_per_EM : 0;
  FontMetrics m{face->ascender * scale, face->descender * scale, face->height * scale, 0};
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // Cap height needs OS/2 version 2 or later with a positive value; otherwise it is 0.7 of the
  // point size.
  m.capHeight = os2 && os2->version >= 2 && os2->sCapHeight > 0 ? os2->sCapHeight * scale : 0.7 * pointSize_;
  return m;
}

std::shared_ptr<Font> Font::fontWithName(std::string_view name, double pointSize) {
  // Tried as a PostScript name, then a full name, then a family; the first kind that finds a font
  // wins, and a family match takes its most regular upright face.
  if (name.empty()) return nullptr;
  auto found = findFont(FC_POSTSCRIPT_NAME, name);
  if (!found) found = findFont(FC_FULLNAME, name);
  if (!found) found = findFont(FC_FAMILY, name);
  if (!found) return nullptr;
  auto face = std::make_shared<Face>();
  {
    base::MutexLock lock(gFreeTypeMutex);
    face->face = openFace(found->first, found->second);
  }
  // A listed font that FreeType cannot open gives null, not a faceless font.
  if (!face->face) return nullptr;
  return std::make_shared<Font>(std::move(face), found->first, pointSize > 0 ? pointSize : kDefaultPointSize);
}

Font::Font(std::shared_ptr<Face> face, fs::path file, double pointSize)
    : face_(std::move(face)), file_(std::move(file)), pointSize_(pointSize) {
  // A faceless font reports the generic family and gets no font name.
  if (!face_ || !face_->face) {
    familyName_ = "sans-serif";
    return;
  }
  base::MutexLock lock(gFreeTypeMutex);
  FT_Face f = face_->face;
  if (f->family_name) familyName_ = f->family_name;
  fontName_ = postScriptName(f);
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  // A weight class of 0, or an unusable table, falls back to the bold flag: 700 or 400.
  if (os2 && os2->version != 0xFFFF && os2->usWeightClass != 0) weightClass_ = os2->usWeightClass;
  else weightClass_ = (f->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST));
  italic_ = (post && post->italicAngle != 0) || (f->style_flags & FT_STYLE_FLAG_ITALIC);
}

std::optional<double> Font::advanceForCharacter(char32_t c) const {
  if (!face_ || !face_->face) return std::nullopt;
  base::MutexLock lock(gFreeTypeMutex);
  FT_Face face = face_->face;
  FT_UInt glyph = FT_Get_Char_Index(face, c);
  // Glyph 0 means the face lacks the character. The advance is read in font units and scaled to
  // points: 1200 units at 12 pt in a 2048-unit em gives about 7.03.
  if (glyph == 0 || face->units_per_EM == 0) return std::nullopt;
  FT_Fixed advance = 0;
  if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return std::nullopt;
  return static_cast<double>(advance) * pointSize_ / face->units_per_EM;
}

namespace {

// Some symbol fonts map the Latin letters to their symbols in a Unicode table ("S" to a Sigma, "D" to a
// dingbat named "a31"); their glyph names tell. True for any other character, and for a face without
// glyph names. A letter's glyph is named after it ("S", "S.alt", "uni0053", "u0053").
bool isGlyphOfLetter(FT_Face face, FT_UInt glyph, gunichar c) {
  // Non-ASCII characters, non-letters and faces without glyph names pass, and so does a glyph
  // whose name cannot be read.
  if (c > 0x7f || !g_ascii_isalpha(static_cast<char>(c)) || !FT_HAS_GLYPH_NAMES(face)) return true;
  char name[64] = {};
  if (FT_Get_Glyph_Name(face, glyph, name, sizeof name) != 0 || name[0] == '\0') return true;
  std::string_view shown(name);
  const char letter = static_cast<char>(c);
  // Accepts the bare letter, or the letter followed by a dot and a suffix. A name that starts with
  // the letter but continues otherwise fails.
  if (shown[0] == letter && (shown.size() == 1 || shown[1] == '.')) return true;
  char code[8];
  std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
  return shown == std::string("uni") + code || shown == std::string("u") + code;
}

}  // namespace

bool Font::drawsText(std::string_view text) const {
  if (!face_ || !face_->face) return false;
  base::MutexLock lock(gFreeTypeMutex);
  FT_Face face = face_->face;
  // A symbol font keeps its glyphs at codes of its own, not at the characters' Unicode values.
  if (!face->charmap || face->charmap->encoding != FT_ENCODING_UNICODE) return false;
  for (const char *p = text.data(), *end = p + text.size(); p < end; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    // -1 marks invalid and -2 incomplete UTF-8; either makes the whole text undrawable, as does
    // one missing or mismapped glyph. Empty text answers true.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return false;
    FT_UInt glyph = FT_Get_Char_Index(face, c);
    if (glyph == 0 || !isGlyphOfLetter(face, glyph, c)) return false;
  }
  return true;
}

double Font::preferredBodyFontSize() {
  {
    base::MutexLock lock(gPreferredSizeMutex);
    // A size set by tests overrides the desktop setting; the lock is released before GSettings is
    // read.
    if (gPreferredSizeForTesting) return *gPreferredSizeForTesting;
  }
  // The setting is read on every call, so a changed scale shows on the next one; a factor of 1.25
  // gives 21.25 points.
  return 17.0 * desktopTextScale();
}

void Font::setPreferredBodyFontSizeForTesting(std::optional<double> size) {
  base::MutexLock lock(gPreferredSizeMutex);
  gPreferredSizeForTesting = size;
}

}  // namespace ui
