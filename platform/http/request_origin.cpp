/*
 * Parses Host-style authorities into a lower-cased host and a numeric port. It compares them
 * against a list of accepted names, or against the authority named in an Origin or Referer URL.
 */
#include "platform/http/request_origin.h"

#include <arpa/inet.h>

#include <charconv>

#include "platform/base/strings.h"

namespace http {

namespace {

bool isIPv4(const std::string& host) {
  in_addr address;
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1;
}

bool isIPv6(const std::string& host) {
  in6_addr address;
  return ::inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

// The authority of "scheme://authority/…"; none for anything else.
std::optional<HostAndPort> hostOfURL(std::string_view url) {
  std::size_t scheme = url.find("://");
  // Only the "http" scheme is taken, compared without case. An "https" or "null" Origin yields
  // none and so never matches.
  if (scheme == std::string_view::npos || base::lowercased(url.substr(0, scheme)) != "http") return std::nullopt;
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // An authority with userinfo before the host is refused rather than parsed.
  if (rest.find('@') != std::string_view::npos) return std::nullopt;
  return parseHostAndPort(rest);
}

}  // namespace

std::optional<HostAndPort> parseHostAndPort(std::string_view text) {
  std::string_view host = text;
  std::optional<std::string_view> port;
  // Example: "[::1]:8080" gives host "::1" and port 8080; the text inside the brackets must parse
  // as IPv6.
  if (!text.empty() && text.front() == '[') {
    std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = text.substr(1, close - 1);
    std::string_view after = text.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
    }
    if (!isIPv6(std::string(host))) return std::nullopt;
  } else if (std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    // "::1" without brackets splits at its last colon into host ":" and is refused here.
    if (host.find(':') != std::string_view::npos) return std::nullopt;  // an IPv6 literal needs brackets
  }
  HostAndPort out;
  if (port && !port->empty()) {  // "host:" keeps the default port
    auto [end, ec] = std::from_chars(port->data(), port->data() + port->size(), out.port);
    // The whole port must be digits within 1..65535, so "host:80x" and "host:0" are refused.
    if (ec != std::errc() || end != port->data() + port->size() || out.port <= 0 || out.port > 65535) return std::nullopt;
  }
  out.host = base::lowercased(host);
  // One trailing dot is removed: "Books.Local." becomes "books.local".
  if (!out.host.empty() && out.host.back() == '.') out.host.pop_back();
  if (out.host.empty()) return std::nullopt;
  for (unsigned char c : out.host)
    if (c <= ' ' || c >= 0x7f || c == '/' || c == '@' || c == '[' || c == ']') return std::nullopt;
  return out;
}

bool isAcceptedHost(std::string_view hostHeader, const std::vector<std::string>& names) {
  std::optional<HostAndPort> host = parseHostAndPort(hostHeader);
  if (!host) return false;
  if (host->host == "localhost" || isIPv4(host->host) || isIPv6(host->host)) return true;
  // Names are taken by value so each can be folded and stripped like the header's host. An empty
  // name never matches.
  for (std::string name : names) {
    name = base::lowercased(name);
    if (!name.empty() && name.back() == '.') name.pop_back();
    if (!name.empty() && name == host->host) return true;
  }
  return false;
}

bool isSameOriginPost(std::string_view hostHeader, const std::optional<std::string>& origin,
                      const std::optional<std::string>& referer) {
  if (!origin && !referer) return true;
  std::optional<HostAndPort> host = parseHostAndPort(hostHeader);
  if (!host) return false;
  std::optional<HostAndPort> claimed = origin ? hostOfURL(*origin) : hostOfURL(*referer);  // "null" parses as none
  return claimed && *claimed == *host;
}

}  // namespace http
