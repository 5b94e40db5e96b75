/*
 * Builds the four kinds of Response through static constructors, each setting the kind, the status
 * and the fields that kind uses. It also fills HTML templates by replacing keys between separators
 * in a single pass.
 */
#include "platform/http/response.h"

#include "platform/base/file_helpers.h"
#include "platform/base/url.h"

namespace http {

Response Response::status(int code) {
  Response r;
  r.kind_ = Kind::Status;
  r.code_ = code;
  return r;
}

Response Response::redirect(std::string_view location) {
  Response r;
  r.kind_ = Kind::Redirect;
  r.code_ = 302;
  // The location is stored already encoded, so the server copies it into the Location header
  // unchanged.
  r.body_ = base::percentEncode(location, base::URLCharacterSet::Path);
  return r;
}

Response Response::file(std::filesystem::path path) {
  Response r;
  r.kind_ = Kind::File;
  r.code_ = 200;
  r.contentType_ = "application/octet-stream";
  r.path_ = std::move(path);
  return r;
}

Response Response::content(int code, std::string contentType, std::string body) {
  Response r;
  r.kind_ = Kind::Content;
  r.code_ = code;
  r.contentType_ = std::move(contentType);
  r.body_ = std::move(body);
  return r;
}

std::optional<Response> Response::templateFile(const std::filesystem::path& path, std::string_view separator,
                                               const std::map<std::string, std::string>& values, int code) {
  std::optional<std::string> text = base::files::readWholeTextFile(path, base::files::kSmallFileLimit);
  if (!text) return std::nullopt;
  return content(code, "text/html; charset=utf-8", fillTemplate(*text, separator, values));
}

std::string fillTemplate(std::string_view text, std::string_view separator, const std::map<std::string, std::string>& values) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t open = text.find(separator, i);
    // An empty separator would match everywhere, so in that case the text is copied unchanged.
    if (open == std::string_view::npos || separator.empty()) break;
    out.append(text.substr(i, open - i));
    std::size_t keyStart = open + separator.size();
    std::size_t close = text.find(separator, keyStart);
    // Example with separator "%%" and values {y: "Z"}: in "%%x%%y%%" the key "x" is unknown, so
    // "%%" is kept and scanning resumes at "x". The next pair then encloses "y", giving "%%xZ".
    auto value = close == std::string_view::npos ? values.end() : values.find(std::string(text.substr(keyStart, close - keyStart)));
    if (value == values.end()) {
      // Not a key: the separator stays, and the text after it may still open one.
      out.append(separator);
      i = keyStart;
      continue;
    }
    out.append(value->second);
    // Scanning resumes after the closing separator, so separators inside an inserted value are
    // never scanned.
    i = close + separator.size();
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

}  // namespace http
