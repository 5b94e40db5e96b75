// The text encoding of a page and of the contents file, chosen by the book's format from the
// reader's choice and what the book and the page's bytes tell.
#include "engine/chm_document.h"
#include "engine/page_encoding.h"

base::StringEncoding CHMDocument::bestMatchingEncodingForHTMLPath(std::string_view path) {
  std::optional<base::Data> bytes;
  return format_->encodingForPage(userTextEncoding(), [&]() -> const base::Data* {
    // The packed MHT object is MIME text (quoted-printable, base64): only the unpacked page tells.
    bytes = isMHTPath(path) ? mhtPageDataForPath(path) : rawDataWithObjectPath(path);
    return bytes ? &*bytes : nullptr;
  });
}

base::StringEncoding CHMDocument::bestMatchingEncodingForHTMLData(const base::Data& bytes) const {
  return format_->encodingForPage(userTextEncoding(), [&] { return &bytes; });
}

base::StringEncoding CHMDocument::tableOfContentsEncoding() {
  base::MutexLock guard(lock_);
  return container_->tableOfContentsEncoding(userTextEncoding());
}

base::StringEncoding CHMDocument::HTMLMetaEncodingForPath(std::string_view path) {
  auto bytes = rawDataWithObjectPath(path);
  if (!bytes) return base::kUTF8StringEncoding;
  return metaEncodingForData(*bytes);
}

base::StringEncoding CHMDocument::metaEncodingForData(const base::Data& bytes) const { return CHMMetaEncodingForData(bytes); }

base::StringEncoding CHMDocument::chardetEncodingForPath(std::string_view path) {
  auto bytes = rawDataWithObjectPath(path);
  if (!bytes) return base::kStringEncodingNone;
  return chardetEncodingForData(*bytes);
}

base::StringEncoding CHMDocument::chardetEncodingForData(const base::Data& bytes) const {
  return format_->guessedEncoding(bytes);
}
