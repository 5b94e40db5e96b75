#pragma once
// An EPUB book through libepub, after its archive and package have passed the pre-check
// (engine/epub_precheck.h); and the names of an EPUB's container that the engine looks up itself.
// Object names are relative to the package file's folder; the package gives identity, title, the
// reading order and its direction, the navigation map the contents tree. Pages are XHTML in UTF-8.
#include <memory>
#include <string>
#include <string_view>

#include "engine/book_container.h"
#include "engine/container_handles.h"

class EPUBArchive;

inline constexpr const char* kEPUBPackageMediaType = "application/oebps-package+xml";
inline constexpr const char* kEPUBContainerPath = "META-INF/container.xml";
inline constexpr const char* kEPUBMimetypePath = "mimetype";

// The root file's folder inside the ZIP with its trailing "/"; empty at the top level. libepub puts
// it in front of every name given to epub_get_data.
std::string CHMEPUBDataPath(std::string_view rootFilePath);

class EPUBContainer final : public CHMBookContainer {
 public:
  // None when the file is no EPUB libepub can read safely.
  static std::unique_ptr<EPUBContainer> open(const std::string& filePath);
  ~EPUBContainer() override;

  CHMBookType bookType() const override { return CHMBookTypeEPUB; }
  bool hasObjectNamed(const std::string& name) override;
  std::optional<base::Data> readObjectNamed(const std::string& name) override;
  std::optional<std::string> firstObjectNamed(const std::function<bool(std::string_view name)>& matches) override;

  std::optional<std::string> uniqueID() override;
  std::optional<std::string> title(base::StringEncoding encoding) override;
  std::optional<std::string> metadataWithType(epub_metadata type) override;

  std::optional<CHMBookContents> readContents() override;
  std::optional<std::string> homePath(const std::optional<std::vector<std::string>>& spine,
                                      base::StringEncoding encoding) override;

  base::StringEncoding encodingForPage(base::StringEncoding user, const PageBytes& page) const override;
  CHMPageContext pageContext() const override;
  bool isRTLMode() const override { return rtl_; }
  std::optional<std::string> language() const override { return language_; }

 private:
  EPUBContainer() = default;
  // The spine's direction and the book's language, read from the package while the book opens.
  void readPackageDirection();
  std::shared_ptr<CHMTOCItem> navigationTree();
  std::optional<std::vector<std::string>> spinePaths();

  std::unique_ptr<EPUBArchive> archive_;
  EPUBPtr epub_;
  std::string rootFilePath_, dataPath_;
  size_t spineItems_ = 0;
  bool rtl_ = false;
  std::optional<std::string> language_;
};
