#pragma once
// The registry of font files that pages may use: the top level of Documents and the fonts of the
// bundle, read once per process, and the @font-face rules that declare them to pages.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/bundle.h"
#include "platform/base/url.h"

// One font file (one face).
struct CHMExternalFont {
  base::URL fileURL;
  std::int64_t cssWeight = 400;  // 100 to 900
  std::string cssStyle;          // "normal" or "italic"
};

class CHMExternalFontManager {
 public:
  // The process's registry over Documents and the main bundle, created on first use.
  static std::shared_ptr<CHMExternalFontManager> shared();
  CHMExternalFontManager(std::filesystem::path documents, base::Bundle bundle);

  // Family name → its faces in the order their files were found. Built on the first call and kept
  // for the life of the registry: files added later are seen by the next process.
  const std::map<std::string, std::vector<CHMExternalFont>>& externalFonts();

  // The @font-face rules of every face of the family, in list order; empty for a family without files.
  std::string cssFontFacesForFontFamilyName(std::string_view familyName);

  // The CSS weight of a weight trait (-1.0 to 1.0); 400 outside the table.
  static std::int64_t cssWeightByTraitWeight(double traitWeight);

 private:
  std::vector<std::filesystem::path> fontFiles() const;

  std::filesystem::path documents_;
  base::Bundle bundle_;
  std::once_flag built_;
  std::map<std::string, std::vector<CHMExternalFont>> externalFonts_;
};
