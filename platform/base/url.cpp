/*
 * Parses, builds and edits URLs held in percent-encoded form. URLWithString peels the fragment and
 * then the query off the end, the scheme off the front, then an optional "//" authority with host
 * and port, and leaves the rest as the path. Every constructor and editor ends with rebuild, which
 * reassembles absolute_, the string used for equality, ordering and hashing. Encoding looks each
 * byte up in a 128-entry allowed table chosen per component; decoding refuses bad escapes and
 * non-UTF-8 results, and the decoded accessors then fall back to the encoded text.
 * URLWithWebEngineString escapes what URLWithString would refuse, then hands over to it.
 */
#include "platform/base/url.h"

#include <unistd.h>

#include <array>

#include "platform/base/path.h"
#include "platform/base/strings.h"

namespace base {

namespace {

using AllowedTable = std::array<bool, 128>;

// Marks each listed character as allowed; every other entry stays false, so its byte is encoded.
AllowedTable tableFor(std::string_view chars) {
  AllowedTable t{};
  for (unsigned char c : chars) t[c] = true;
  return t;
}

// Appends digits and both letter cases to the given punctuation, so every table allows
// alphanumerics.
std::string ranges(std::string_view extra) {
  std::string s(extra);
  for (char c = '0'; c <= '9'; ++c) s += c;
  for (char c = 'A'; c <= 'Z'; ++c) s += c;
  for (char c = 'a'; c <= 'z'; ++c) s += c;
  return s;
}

// The three tables are built once, on first use. Query and fragment share one set, which unlike
// path allows ";" and "?"; only host allows "[" and "]", and it refuses "/" and "@".
const AllowedTable& allowedTable(URLCharacterSet set) {
  static const AllowedTable path = tableFor(ranges("!$&'()*+,-./:=@_~"));
  static const AllowedTable query = tableFor(ranges("!$&'()*+,-./:;=?@_~"));
  static const AllowedTable host = tableFor(ranges("!$&'()*+,-.:;=[]_~"));
  switch (set) {
    case URLCharacterSet::Path: return path;
    case URLCharacterSet::Query:
    case URLCharacterSet::Fragment: return query;
    case URLCharacterSet::Host: return host;
  }
  return path;
}

std::string encodeWith(std::string_view s, const AllowedTable& allowed) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  // Any other byte becomes "%" and two uppercase hex digits: a space gives "%20", the UTF-8 byte
  // 0xC3 gives "%C3".
  for (unsigned char c : s) {
    if (c < 128 && allowed[c]) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Returns -1 for anything that is not a hex digit, which callers treat as a broken escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool validEscapes(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    // A "%" needs two hex digits after it: "%4" and "%G1" fail, "%41" passes and the loop skips
    // past its digits.
    if (i + 2 >= s.size() || hexValue(s[i + 1]) < 0 || hexValue(s[i + 2]) < 0) return false;
    i += 2;
  }
  return true;
}

// Characters a URL may hold as written (RFC 3986's unreserved, reserved and "%").
bool isURLCharacter(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  switch (c) {
    case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
      return false;
    default:
      return true;
  }
}

bool isSchemeCharacter(char c, bool first) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  if (first) return false;
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::string percentEncode(std::string_view s, URLCharacterSet allowed) {
  return encodeWith(s, allowedTable(allowed));
}

std::string percentEncode(std::string_view s, std::string_view allowedCharacters) {
  return encodeWith(s, tableFor(allowedCharacters));
}

std::optional<std::string> percentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // A "%" without two hex digits after it makes the whole decode fail rather than being copied.
    if (i + 2 >= s.size()) return std::nullopt;
    int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // Decoded bytes that are not UTF-8, such as a lone "%C3", refuse the decode, so host() and
  // path() fall back to the encoded text.
  if (!isValidUTF8(out)) return std::nullopt;
  return out;
}

std::optional<URL> URL::URLWithString(std::string_view text) {
  // Every byte is checked before any splitting, so spaces, control characters and non-ASCII bytes
  // refuse the text outright.
  for (unsigned char c : text)
    if (!isURLCharacter(c) && c != '[' && c != ']') return std::nullopt;
  if (!validEscapes(text)) return std::nullopt;

  URL url;
  std::string_view rest = text;

  // Fragment: everything after the first "#"; a second "#" is not allowed.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    // Taking the fragment first keeps a "?" after "#" inside it: "a#b?c" has fragment "b?c" and no
    // query.
    std::string_view fragment = rest.substr(hash + 1);
    if (fragment.find('#') != std::string_view::npos) return std::nullopt;
    url.fragment_ = std::string(fragment);
    rest = rest.substr(0, hash);
  }
  if (auto q = rest.find('?'); q != std::string_view::npos) {
    url.query_ = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }

  // Scheme: a letter, then letters, digits, "+", "-", "." up to ":" before any "/".
  size_t colon = rest.find(':');
  // A colon ends a scheme only if it is not first and no "/" precedes it, so "a/b:c" has no
  // scheme; if a character check fails, as in "1x:y", the colon stays in the path.
  if (colon != std::string_view::npos && colon > 0 && rest.substr(0, colon).find('/') == std::string_view::npos) {
    bool ok = true;
    for (size_t i = 0; i < colon; ++i) ok = ok && isSchemeCharacter(rest[i], i == 0);
    if (ok) {
      url.scheme_ = std::string(rest.substr(0, colon));
      rest = rest.substr(colon + 1);
    }
  }

  if (hasPrefix(rest, "//")) {
    rest.remove_prefix(2);
    size_t end = rest.find('/');
    std::string_view authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    // User information such as "user@host" is refused.
    if (authority.find('@') != std::string_view::npos) return std::nullopt;
    std::string_view host = authority;
    // A port is the digits after the last ":" outside brackets.
    size_t portColon = authority.rfind(':');
    size_t bracket = authority.rfind(']');
    // The last ":" separates a port only when it follows any "]": "[::1]:80" gives port 80 and
    // host "[::1]", while "[::1]" alone has no port.
    if (portColon != std::string_view::npos && (bracket == std::string_view::npos || portColon > bracket)) {
      std::string_view digits = authority.substr(portColon + 1);
      // At most five digits; an empty run, as in "h:", sets no port but still drops the colon from
      // the host.
      if (digits.size() > 5) return std::nullopt;
      int port = 0;
      for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + (c - '0');
      }
      if (!digits.empty()) url.port_ = port;
      host = authority.substr(0, portColon);
    }
    // Brackets may appear in the host only when it opens with "[".
    for (char c : host)
      if (c == '/' || ((c == '[' || c == ']') && host.front() != '[')) return std::nullopt;
    url.host_ = std::string(host);
    url.hasAuthority_ = true;
  } else {
    // Without an authority, brackets may not appear anywhere in the path.
    for (char c : rest)
      if (c == '[' || c == ']') return std::nullopt;
  }
  url.path_ = std::string(rest);
  url.rebuild();
  return url;
}

std::optional<URL> URL::URLWithWebEngineString(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size());
  bool inFragment = false;
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // A byte is kept if a URL may hold it, if it is a "%" that starts a full escape, and if it is
    // not a "#" after the first. "100%.htm" becomes "100%25.htm", "a|b.png" becomes "a%7Cb.png",
    // "a#b#c" becomes "a#b%23c".
    bool keep = (isURLCharacter(c) || c == '[' || c == ']') &&
                (c != '%' || (i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0)) &&
                (c != '#' || !inFragment);
    if (c == '#') inFragment = true;
    if (keep) {
      escaped += static_cast<char>(c);
    } else {
      escaped += '%';
      escaped += kHex[c >> 4];
      escaped += kHex[c & 15];
    }
  }
  return URLWithString(escaped);
}

URL URL::fileURLWithPath(std::string_view path) {
  std::string absolute(path);
  if (absolute.empty() || absolute.front() != '/') {
    char buf[4096];
    // If the working directory cannot be read, "/" is used so the result is still absolute.
    std::string cwd = ::getcwd(buf, sizeof buf) ? buf : "/";
    absolute = path::appendingPathComponent(cwd, absolute);
  }
  return fromComponents("file", "", absolute);
}

URL URL::fromComponents(std::string_view scheme, std::string_view host, std::string_view path,
                        std::optional<std::string_view> query, std::optional<std::string_view> fragment) {
  URL url;
  url.scheme_ = std::string(scheme);
  url.host_ = percentEncode(host, URLCharacterSet::Host);
  url.hasAuthority_ = true;
  url.path_ = percentEncode(path, URLCharacterSet::Path);
  // Made absolute because the path follows the host directly in absolute_.
  if (!url.path_.empty() && url.path_.front() != '/') url.path_.insert(0, "/");
  if (query) url.query_ = percentEncode(*query, URLCharacterSet::Query);
  if (fragment) url.fragment_ = percentEncode(*fragment, URLCharacterSet::Fragment);
  url.rebuild();
  return url;
}

// The order fixes the output form: scheme and ":", "//" and host, ":" and port, path, "?" and
// query, "#" and fragment. A query or fragment that is present but empty still writes its "?" or
// "#".
void URL::rebuild() {
  absolute_.clear();
  if (!scheme_.empty()) absolute_ += scheme_ + ":";
  if (hasAuthority_) {
    absolute_ += "//" + host_;
    if (port_) absolute_ += ":" + std::to_string(*port_);
  }
  absolute_ += path_;
  if (query_) absolute_ += "?" + *query_;
  if (fragment_) absolute_ += "#" + *fragment_;
}

std::string URL::host() const { return percentDecode(host_).value_or(host_); }

// Trailing slashes are trimmed after decoding except for a lone root: "/a/b/" reads "/a/b" and "/"
// stays "/".
std::string URL::path() const {
  std::string p = percentDecode(path_).value_or(path_);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// The comparison ignores case, so a "FILE" scheme also counts.
bool URL::isFileURL() const { return equalsIgnoringCase(scheme_, "file"); }

std::string URL::lastPathComponent() const { return path::lastPathComponent(path()); }
std::string URL::pathExtension() const { return path::pathExtension(path()); }

URL URL::URLByAppendingPathComponent(std::string_view component) const {
  URL url = *this;
  std::string encoded = percentEncode(component, URLCharacterSet::Path);
  // Exactly one "/" joins the old path and the component, and leading slashes of the encoded
  // component are dropped: appending "/b" to "/a" gives "/a/b". Inner slashes stay, since the Path
  // set allows "/".
  if (url.path_.empty() || url.path_.back() != '/') url.path_ += '/';
  while (!encoded.empty() && encoded.front() == '/') encoded.erase(0, 1);
  url.path_ += encoded;
  url.rebuild();
  return url;
}

URL URL::URLByDeletingLastPathComponent() const {
  URL url = *this;
  std::string parent = path::deletingLastPathComponent(path_);
  // An empty parent becomes the root when there is an authority and stays empty otherwise; any
  // other parent gets a trailing "/".
  if (parent.empty()) parent = hasAuthority_ ? "/" : "";
  if (parent != "/" && !parent.empty()) parent += '/';
  url.path_ = parent;
  url.rebuild();
  return url;
}

URL URL::URLByStandardizingPath() const {
  URL url = *this;
  std::string standardized = path::stringByStandardizingPath(path_);
  url.path_ = standardized;
  url.rebuild();
  return url;
}

URL URL::withFragment(std::optional<std::string_view> encodedFragment) const {
  URL url = *this;
  // Stored as given without encoding, so the caller passes text that is already percent-encoded.
  url.fragment_ = encodedFragment ? std::optional<std::string>(std::string(*encodedFragment)) : std::nullopt;
  url.rebuild();
  return url;
}

URL URL::withQuery(std::optional<std::string_view> encodedQuery) const {
  URL url = *this;
  url.query_ = encodedQuery ? std::optional<std::string>(std::string(*encodedQuery)) : std::nullopt;
  url.rebuild();
  return url;
}

}  // namespace base
