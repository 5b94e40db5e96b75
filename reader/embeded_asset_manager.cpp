/*
 * Builds asset URLs that carry a file URL, percent-encoded, in a "url" query item under the
 * embedded-asset path, and reads that file URL back out. Building encodes every byte outside the
 * unreserved set. Parsing splits the raw query on "&" and decodes the first item whose name is
 * exactly "url".
 */
#include "reader/embeded_asset_manager.h"

#include <string_view>

#include "engine/url_scheme.h"
#include "platform/base/string_format.h"

namespace {

constexpr const char* kURLQueryName = "url";
constexpr const char* kUnreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

}  // namespace

std::string CHMEmbededAssetManager::assetURLStringForFileURL(const base::URL& fileURL) {
  return CHMAssetURLString(base::stringWithFormat("%@/?%@=%@", {std::string(kCHMEmbededAssetPath), kURLQueryName,
                                                                 base::percentEncode(fileURL.absoluteString(), kUnreserved)}));
}

bool CHMEmbededAssetManager::isEmbededAssetURL(const base::URL& url) { return url.path() == kCHMEmbededAssetPath; }

std::optional<base::URL> CHMEmbededAssetManager::fileURLFromAssetURL(const base::URL& url) {
  if (!url.query()) return std::nullopt;
  std::string_view query = *url.query();
  // "<=" lets an empty query or an empty last item still be examined once; the loop ends when
  // start passes the query's end.
  for (size_t start = 0; start <= query.size();) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view item = query.substr(start, end - start);
    size_t equals = item.find('=');
    // An item without "=" compares as a whole, so a bare "url" matches and then returns none.
    if (item.substr(0, equals) == kURLQueryName) {
      if (equals == std::string_view::npos) return std::nullopt;
      auto value = base::percentDecode(item.substr(equals + 1));
      // A failed decode or an unparsable URL returns none.
      return value ? base::URL::URLWithString(*value) : std::nullopt;
    }
    // For example, in "a=1&url=x" the first item ends at index 3, so the next one starts at 4.
    start = end + 1;
  }
  return std::nullopt;
}
