#pragma once
// Who may talk to the server. The pages are meant for any browser on the local network, so requests
// are not tied to a session; instead the server refuses what a web page elsewhere could make a
// visitor's browser send: requests under a foreign host name (DNS rebinding) and cross-site POSTs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace http {

struct HostAndPort {
  std::string host;  // lower case, without brackets and without a trailing dot
  int port = 80;
  friend bool operator==(const HostAndPort&, const HostAndPort&) = default;
};

// "host", "host:port", "[v6]" or "[v6]:port"; none when malformed.
std::optional<HostAndPort> parseHostAndPort(std::string_view text);

// True for an IP literal, "localhost" or one of `names` (compared without case or a trailing dot).
bool isAcceptedHost(std::string_view hostHeader, const std::vector<std::string>& names);

// Whether a POST may be served: its Origin's host and port equal the Host's; without an Origin, its
// Referer's do; "Origin: null" never does; a client that sends neither (a command-line tool, not a
// browser page) is served.
bool isSameOriginPost(std::string_view hostHeader, const std::optional<std::string>& origin,
                      const std::optional<std::string>& referer);

}  // namespace http
