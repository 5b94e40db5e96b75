#pragma once
// URLs of the form scheme://host[:port]/path?query#fragment, kept in their percent-encoded form.
// The host is opaque (its case is kept); path and host read decoded, query and fragment as written.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// The platform's allowed sets for percent-encoding. Only ASCII can be allowed; every other byte is encoded.
enum class URLCharacterSet { Path, Query, Fragment, Host };

std::string percentEncode(std::string_view s, URLCharacterSet allowed);
// Encodes every byte outside the given ASCII characters.
std::string percentEncode(std::string_view s, std::string_view allowedCharacters);
// None on an invalid or incomplete escape, or when the decoded bytes are not UTF-8.
std::optional<std::string> percentDecode(std::string_view s);

class URL {
 public:
  // None when the text is not a URL: characters outside printable ASCII, spaces, a bad escape,
  // a second "#", or an authority that is not host[:port].
  static std::optional<URL> URLWithString(std::string_view text);
  // A URL as a web engine writes it, which may hold what URLWithString refuses: a page's link written
  // as its file is named ("100%.htm", "a|b.png", "50%off.png") keeps a "%" that begins no escape and
  // characters a URL may not hold. Those are percent-encoded first ("%25", "%7C"), as the platform's
  // web view does with the URLs it hands over; a URL is also refused here for its form.
  static std::optional<URL> URLWithWebEngineString(std::string_view text);
  // A file URL for an absolute path (a relative path is taken against the current folder).
  static URL fileURLWithPath(std::string_view path);
  // Built from parts; the host, path, query and fragment are encoded by their allowed sets.
  static URL fromComponents(std::string_view scheme, std::string_view host, std::string_view path,
                            std::optional<std::string_view> query = std::nullopt,
                            std::optional<std::string_view> fragment = std::nullopt);

  const std::string& absoluteString() const { return absolute_; }
  const std::string& scheme() const { return scheme_; }
  // Decoded host; the text as written when it cannot be decoded.
  std::string host() const;
  const std::string& percentEncodedHost() const { return host_; }
  std::optional<int> port() const { return port_; }
  // Decoded path without a trailing "/" (except the root); the text as written when it cannot be decoded.
  std::string path() const;
  const std::string& percentEncodedPath() const { return path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }
  bool hasAuthority() const { return hasAuthority_; }
  bool isFileURL() const;

  std::string lastPathComponent() const;
  std::string pathExtension() const;
  URL URLByAppendingPathComponent(std::string_view component) const;
  URL URLByDeletingLastPathComponent() const;
  URL URLByStandardizingPath() const;
  URL withFragment(std::optional<std::string_view> encodedFragment) const;
  URL withQuery(std::optional<std::string_view> encodedQuery) const;

  friend bool operator==(const URL& a, const URL& b) { return a.absolute_ == b.absolute_; }
  friend bool operator<(const URL& a, const URL& b) { return a.absolute_ < b.absolute_; }

 private:
  URL() = default;
  void rebuild();

  std::string scheme_, host_, path_;
  std::optional<int> port_;
  std::optional<std::string> query_, fragment_;
  bool hasAuthority_ = false;
  std::string absolute_;
};

}  // namespace base

template <>
struct std::hash<base::URL> {
  size_t operator()(const base::URL& u) const noexcept { return std::hash<std::string>()(u.absoluteString()); }
};
