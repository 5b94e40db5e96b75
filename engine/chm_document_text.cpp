// The readable text of a page, for the whole-book search.
#include "engine/chm_document.h"
#include "engine/plain_text.h"
#include "toolkit/foundation/string_extensions.h"

std::optional<std::string> CHMDocument::plainTextForHTMLAtObjectPath(std::string_view path) {
  auto bytes = pageBytesForPlainText(path);
  if (!bytes) return std::nullopt;
  return plainTextForHTMLData(*bytes);
}

std::optional<base::Data> CHMDocument::pageBytesForPlainText(std::string_view path) {
  // The fragment names a place in the page, not another object.
  std::string page = wpj_pathByTrimmingFragment(path);
  auto bytes = isMHTPath(page) ? mhtPageDataForPath(page) : rawDataWithObjectPath(page);
  if (!bytes || bytes->empty()) return std::nullopt;
  return bytes;
}

std::optional<std::string> CHMDocument::plainTextForHTMLData(const base::Data& bytes) const {
  std::string charset = base::IANANameOfStringEncoding(bestMatchingEncodingForHTMLData(bytes)).value_or("UTF-8");
  return CHMPlainTextFromHTML(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), charset);
}
