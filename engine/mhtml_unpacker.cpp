/*
 * Unpacks an MHT file into a folder a browser can load. GMime parses the message, and collectParts
 * lists its leaf parts in document order. The first HTML part becomes the page, and every other
 * part gets a numbered file name in the parts folder. Style sheets are written with their url(…)
 * references pointed at sibling files, and other parts as decoded bytes. The page is written last,
 * its references rewritten by Content-Location or cid: Content-ID into the parts folder, so names
 * must be assigned before either Rewriter is built.
 */
#include "engine/mhtml_unpacker.h"

#include <fcntl.h>
#include <gmime/gmime.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/base/path.h"
#include "platform/base/url.h"

namespace fs = std::filesystem;

namespace {

// Multiparts nested this deep are skipped with everything they contain, and collection stops once
// this many parts are listed.
constexpr int kMaxNesting = 32;
constexpr std::size_t kMaxParts = 10000;

// Holds one GObject reference and drops it on scope exit. Copying is deleted, so the reference is
// released exactly once.
template <typename T>
struct GObjectPtr {
  T* p = nullptr;
  explicit GObjectPtr(T* object) : p(object) {}
  ~GObjectPtr() {
    if (p) g_object_unref(p);
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
};

struct Part {
  GMimePart* mime;  // owned by the message
  // unpack sets fileName for every part except the page. It is the name under the parts folder
  // that references are rewritten to.
  std::string location, contentID, fileName;
  bool isHTML = false, isCSS = false;
};

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Reduces a name from inside the file to characters that are safe in a file name and a URL path.
std::string safeName(std::string_view name) {
  // Keeps letters, digits, '.', '-' and '_', stops at 64 kept characters, then strips leading
  // dots. For example, "../a b.png" keeps "..ab.png" and returns "ab.png".
  std::string out;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') out += c;
    if (out.size() >= 64) break;
  }
  while (!out.empty() && out.front() == '.') out.erase(0, 1);
  return out;
}

std::string withoutFragment(std::string_view ref) { return std::string(ref.substr(0, ref.find('#'))); }

// Resolves a reference against the page's location (RFC 3986, the common cases).
std::string resolve(std::string_view ref, std::string_view base) {
  // A scheme is the text before the first colon when that text is non-empty and holds only
  // letters, digits, '+', '-' or '.'. So "img/a:b" has no scheme.
  auto scheme = [](std::string_view s) -> std::string_view {
    auto colon = s.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    for (std::size_t i = 0; i < colon; ++i)
      if (!std::isalnum(static_cast<unsigned char>(s[i])) && s[i] != '+' && s[i] != '-' && s[i] != '.') return {};
    return s.substr(0, colon);
  };
  if (!scheme(ref).empty() || base.empty()) return std::string(ref);
  std::string_view baseScheme = scheme(base);
  if (baseScheme.empty()) return std::string(ref);
  if (ref.substr(0, 2) == "//") return std::string(baseScheme) + ":" + std::string(ref);
  std::string_view rest = base.substr(baseScheme.size() + 1);
  std::string authority;
  if (rest.substr(0, 2) == "//") {
    auto slash = rest.find('/', 2);
    authority = std::string(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string path;
  if (!ref.empty() && ref.front() == '/') {
    path = std::string(ref);
  } else {
    auto slash = rest.rfind('/');
    path = (slash == std::string_view::npos ? std::string("/") : std::string(rest.substr(0, slash + 1))) + std::string(ref);
  }
  std::string query;
  // The reference's own query or fragment is split off before standardizing, so dots or slashes
  // inside it are left alone.
  if (auto q = path.find_first_of("?#"); q != std::string::npos) {
    query = path.substr(q);
    path.erase(q);
  }
  std::string standardized = base::path::stringByStandardizingPath(path);
  // Standardizing drops a trailing slash, so it is put back here and "/a/b/" stays a folder
  // reference.
  if (path.size() > 1 && path.back() == '/' && standardized != "/") standardized += '/';
  return std::string(baseScheme) + ":" + authority + standardized + query;
}

// Maps references to part file names, either by Content-Location with its fragment removed or by
// Content-ID.
class Rewriter {
 public:
  // `prefix` goes before a part's file name: the parts folder for the page, nothing for a style
  // sheet that lies in that folder itself.
  Rewriter(const std::vector<Part>& parts, std::string prefix) : prefix_(std::move(prefix)) {
    for (const auto& p : parts) {
      // emplace keeps the first part for a repeated location or content ID, so later duplicates
      // are never referenced.
      if (!p.location.empty()) byLocation_.emplace(withoutFragment(p.location), p.fileName);
      if (!p.contentID.empty()) byContentID_.emplace(p.contentID, p.fileName);
    }
  }

  // The new reference for `ref` as found in a part located at `base`; none to keep it.
  std::optional<std::string> replacement(std::string_view ref, std::string_view base) const {
    std::string trimmed(ref);
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) trimmed.pop_back();
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front()))) trimmed.erase(0, 1);
    if (trimmed.empty()) return std::nullopt;
    // A "cid:" reference (scheme case ignored) matches only by exact Content-ID and is never tried
    // as a location. A bare "cid:" falls through to the location lookup.
    if (trimmed.size() > 4 && lower(trimmed[0]) == 'c' && lower(trimmed[1]) == 'i' && lower(trimmed[2]) == 'd' &&
        trimmed[3] == ':') {
      auto it = byContentID_.find(trimmed.substr(4));
      if (it != byContentID_.end()) return prefix_ + it->second;
      return std::nullopt;
    }
    std::string fragment;
    if (auto hash = trimmed.find('#'); hash != std::string::npos) fragment = trimmed.substr(hash);
    // The reference is tried as written, then resolved against the part's location. Its fragment
    // is appended to the match, e.g. "a.png#top" becomes prefix + "4_a.png#top".
    for (const std::string& key : {withoutFragment(trimmed), withoutFragment(resolve(trimmed, base))}) {
      auto it = byLocation_.find(key);
      if (it != byLocation_.end()) return prefix_ + it->second + fragment;
    }
    return std::nullopt;
  }

  // Rewrites every url(…) of a style text.
  std::string css(std::string_view text, std::string_view base) const {
    std::string out;
    std::size_t copied = 0, i = 0;
    while ((i = findIgnoringCase(text, "url(", i)) != std::string_view::npos) {
      std::size_t start = i + 4;
      while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
      char quote = start < text.size() && (text[start] == '"' || text[start] == '\'') ? text[start] : 0;
      std::size_t valueStart = start + (quote ? 1 : 0);
      std::size_t valueEnd = text.find(quote ? quote : ')', valueStart);
      // An unterminated url( ends rewriting, and the rest of the text is copied unchanged.
      if (valueEnd == std::string_view::npos) break;
      if (auto r = replacement(text.substr(valueStart, valueEnd - valueStart), base)) {
        out.append(text, copied, valueStart - copied);
        out += *r;
        copied = valueEnd;
      }
      i = valueEnd;
    }
    out.append(text, copied, std::string_view::npos);
    return out;
  }

  // Rewrites the reference attributes, style attributes and style elements of an HTML text.
  std::string html(std::string_view text, std::string_view base) const {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0, i = 0;
    auto flushTo = [&](std::size_t pos, const std::string& with, std::size_t resume) {
      out.append(text, copied, pos - copied);
      out += with;
      copied = resume;
    };
    while ((i = text.find('<', i)) != std::string_view::npos) {
      // Comments are skipped whole, so an unclosed comment hides the rest of the text from
      // rewriting.
      if (text.compare(i, 4, "<!--") == 0) {
        auto end = text.find("-->", i + 4);
        i = end == std::string_view::npos ? text.size() : end + 3;
        continue;
      }
      // The tag name takes only letters and digits, so a closing tag such as "</style>" yields an
      // empty name.
      std::size_t nameEnd = i + 1;
      while (nameEnd < text.size() && std::isalnum(static_cast<unsigned char>(text[nameEnd]))) ++nameEnd;
      std::string tag;
      for (std::size_t k = i + 1; k < nameEnd; ++k) tag += lower(text[k]);
      std::size_t j = nameEnd;
      // Attributes: name [= value]
      while (j < text.size() && text[j] != '>') {
        if (std::isspace(static_cast<unsigned char>(text[j])) || text[j] == '/') {
          ++j;
          continue;
        }
        std::size_t attrStart = j;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])) && text[j] != '=' && text[j] != '>')
          ++j;
        std::string attr;
        for (std::size_t k = attrStart; k < j; ++k) attr += lower(text[k]);
        while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
        // An attribute without '=' has no value, so scanning resumes at the next character.
        if (j >= text.size() || text[j] != '=') continue;
        ++j;
        while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
        if (j >= text.size()) break;
        char quote = (text[j] == '"' || text[j] == '\'') ? text[j] : 0;
        std::size_t valueStart = j + (quote ? 1 : 0);
        // An unquoted value ends at whitespace or '>'. A value with no end runs to the end of the
        // text.
        std::size_t valueEnd = quote ? text.find(quote, valueStart) : text.find_first_of(" \t\r\n>", valueStart);
        if (valueEnd == std::string_view::npos) valueEnd = text.size();
        std::string_view value = text.substr(valueStart, valueEnd - valueStart);
        if (attr == "src" || attr == "href" || attr == "background") {
          if (auto r = replacement(value, base)) flushTo(valueStart, *r, valueEnd);
        } else if (attr == "style") {
          std::string rewritten = css(value, base);
          if (rewritten != value) flushTo(valueStart, rewritten, valueEnd);
        }
        j = valueEnd + (quote && valueEnd < text.size() ? 1 : 0);
      }
      i = j;
      // After a style tag, i rests on its '>', so the body starts one past it and runs to the
      // first "</style" in any case, or to the end.
      if (tag == "style" && i < text.size()) {
        std::size_t end = findIgnoringCase(text, "</style", i);
        if (end == std::string_view::npos) end = text.size();
        std::string_view body = text.substr(i + 1, end - i - 1);
        std::string rewritten = css(body, base);
        if (rewritten != body) flushTo(i + 1, rewritten, end);
        i = end;
      }
    }
    out.append(text, copied, std::string_view::npos);
    return out;
  }

 private:
  static std::size_t findIgnoringCase(std::string_view hay, std::string_view needle, std::size_t from) {
    for (std::size_t k = from; k + needle.size() <= hay.size(); ++k) {
      std::size_t m = 0;
      while (m < needle.size() && lower(hay[k + m]) == needle[m]) ++m;
      if (m == needle.size()) return k;
    }
    return std::string_view::npos;
  }

  std::string prefix_;
  std::map<std::string, std::string> byLocation_, byContentID_;
};

// Walks the tree depth-first with an explicit stack, pushing children in reverse so they pop in
// document order. Objects that are neither multipart nor leaf part are skipped.
void collectParts(GMimeObject* root, std::vector<Part>& parts) {
  std::vector<std::pair<GMimeObject*, int>> stack{{root, 0}};
  while (!stack.empty() && parts.size() < kMaxParts) {
    auto [object, depth] = stack.back();
    stack.pop_back();
    if (GMIME_IS_MULTIPART(object)) {
      if (depth >= kMaxNesting) continue;
      auto* multipart = GMIME_MULTIPART(object);
      for (int i = g_mime_multipart_get_count(multipart) - 1; i >= 0; --i)
        stack.emplace_back(g_mime_multipart_get_part(multipart, i), depth + 1);
    } else if (GMIME_IS_PART(object)) {
      Part part{GMIME_PART(object), {}, {}, {}};
      if (const char* l = g_mime_part_get_content_location(part.mime)) part.location = l;
      if (const char* id = g_mime_part_get_content_id(part.mime)) part.contentID = id;
      GMimeContentType* type = g_mime_object_get_content_type(object);
      part.isHTML = type && g_mime_content_type_is_type(type, "text", "html");
      part.isCSS = type && g_mime_content_type_is_type(type, "text", "css");
      parts.push_back(std::move(part));
    }
  }
}

// Copies the part's content through its data wrapper into a memory stream, then takes the bytes
// out before the stream is released.
std::optional<std::string> decodedContent(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return std::nullopt;
  GObjectPtr<GMimeStream> memory(g_mime_stream_mem_new());
  if (g_mime_data_wrapper_write_to_stream(content, memory.p) < 0) return std::nullopt;
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.p));
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

bool writeFile(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Streams the content straight to the file without holding it in memory. A failed write or flush
// reports false.
bool writeContent(GMimePart* part, const fs::path& file) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return false;
  GObjectPtr<GMimeStream> out(g_mime_stream_fs_open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644, nullptr));
  if (!out.p) return false;
  bool ok = g_mime_data_wrapper_write_to_stream(content, out.p) >= 0;
  return g_mime_stream_flush(out.p) == 0 && ok;
}

}  // namespace

bool CHMMHTMLUnpacker::unpack(const fs::path& mhtFile, const fs::path& folder, const std::string& htmlFileName,
                              const std::string& partsFolderName) {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });

  GObjectPtr<GMimeStream> stream(g_mime_stream_fs_open(mhtFile.c_str(), O_RDONLY, 0, nullptr));
  if (!stream.p) return false;
  GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.p));
  GObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.p, nullptr));
  if (!message.p) return false;
  GMimeObject* root = g_mime_message_get_mime_part(message.p);
  if (!root) return false;

  std::vector<Part> parts;
  collectParts(root, parts);
  // The first HTML part in document order is the page. Any other HTML part is written as it is,
  // without rewriting.
  auto page = std::find_if(parts.begin(), parts.end(), [](const Part& p) { return p.isHTML; });
  if (page == parts.end()) return false;

  std::size_t index = 0;
  for (auto& p : parts) {
    if (&p == &*page) continue;
    std::string last = safeName(base::path::lastPathComponent(withoutFragment(p.location.empty() ? p.contentID : p.location)));
    p.fileName = std::to_string(++index) + (last.empty() ? "" : "_" + last);
  }

  std::error_code ec;
  // Creates the output folder and its parts folder together.
  fs::create_directories(folder / partsFolderName, ec);
  if (ec) return false;

  // References are URL paths: the parts folder's name is written percent-encoded.
  Rewriter pageRewriter(parts, base::percentEncode(partsFolderName, base::URLCharacterSet::Path) + "/");
  // Style sheets lie in the parts folder beside the files they reference, so their references need
  // no prefix.
  Rewriter partRewriter(parts, "");
  bool ok = true;
  // Each write is evaluated before "&& ok", so one failed part never skips the rest; ok only
  // records the failure.
  for (const auto& p : parts) {
    if (&p == &*page) continue;
    if (p.isCSS) {
      auto text = decodedContent(p.mime);
      ok = text && writeFile(folder / partsFolderName / p.fileName, partRewriter.css(*text, p.location)) && ok;
    } else {
      ok = writeContent(p.mime, folder / partsFolderName / p.fileName) && ok;
    }
  }
  // The page is written last. If its content is missing, false is returned with the parts already
  // on disk.
  auto html = decodedContent(page->mime);
  if (!html) return false;
  return writeFile(folder / htmlFileName, pageRewriter.html(*html, page->location)) && ok;
}
