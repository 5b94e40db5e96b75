#pragma once
// A CHM book through chmlib, after its directory has passed the pre-check (engine/chm_precheck.h).
// Names ignore ASCII case, as chmlib's look-up does. The system objects "/#SYSTEM", "/#WINDOWS" and
// "/#STRINGS" give the title, home page, contents file and locale; the contents file (a sitemap in
// HTML) gives the tree, from which the reading order is derived.
#include <array>
#include <memory>

#include "engine/book_container.h"
#include "engine/container_handles.h"

struct chmUnitInfo;

// chmlib's cache of decompressed blocks per open book. Whole-book reads (search) revisit blocks
// that hold several small pages; chmlib's default of 5 is raised.
inline constexpr int kCHMBlocksCached = 64;

class CHMContainer final : public CHMBookContainer {
 public:
  // None when the file is no CHM book chmlib can read safely, or has no "/#SYSTEM".
  static std::unique_ptr<CHMContainer> open(const std::string& filePath);

  CHMBookType bookType() const override { return CHMBookTypeCHM; }
  bool hasObjectNamed(const std::string& name) override;
  std::optional<base::Data> readObjectNamed(const std::string& name) override;
  std::optional<std::string> firstObjectNamed(const std::function<bool(std::string_view name)>& matches) override;
  std::optional<CHMObjectSlices> slicesOfObjectNamed(const std::string& name) override;
  std::string keyForName(std::string_view name) const override;

  std::optional<std::string> uniqueID() override;
  std::optional<std::string> title(base::StringEncoding encoding) override;
  std::optional<std::string> stringWithOffset(std::uint64_t windowOffset, std::uint16_t systemCode,
                                              base::StringEncoding encoding) override;

  std::optional<CHMBookContents> readContents() override;
  std::optional<std::string> homePath(const std::optional<std::vector<std::string>>& spine,
                                      base::StringEncoding encoding) override;
  std::optional<std::string> tableOfContentsPath() override;
  base::StringEncoding tableOfContentsEncoding(base::StringEncoding user) override;

  base::StringEncoding detectedTextEncoding() const override { return detectedTextEncoding_; }
  base::StringEncoding encodingForPage(base::StringEncoding user, const PageBytes& page) const override;
  base::StringEncoding guessedEncoding(const base::Data& bytes) const override;

  bool isMHTPath(std::string_view path) const override;
  bool isMHTPartPath(std::string_view path) const override;

 private:
  CHMContainer() = default;
  // An object that fits in its space (the file, or the compressed content expanded), resolved.
  bool resolveObject(const std::string& name, chmUnitInfo& info);

  std::string filePath_;
  CHMFilePtr chm_;
  // How many bytes each space holds: the file (uncompressed), the compressed content expanded.
  std::array<std::uint64_t, 2> spaceLengths_{};
  base::StringEncoding detectedTextEncoding_ = base::kStringEncodingNone;
  // Worked out on first use and kept.
  std::optional<std::string> uniqueID_;
  std::optional<std::optional<std::string>> tableOfContentsPath_;
};
