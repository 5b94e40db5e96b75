/*
 * Turns an ObjectID into a URI and parses such a URI back into its store identifier, entity name
 * and row key. Permanent IDs are written as p<key> and temporary ones as t<n>. parseObjectURI
 * accepts only the p form with exactly two path components, so the URI of a temporary ID never
 * parses back.
 */
#include "platform/store/object_id.h"

#include <charconv>

#include "platform/base/path.h"
#include "platform/store/model.h"

namespace store {

base::URL ObjectID::URIRepresentation() const {
  std::string key = isTemporaryID() ? "t" + std::to_string(temporaryKey) : "p" + std::to_string(primaryKey);
  // A null entity leaves the first path component empty.
  return base::URL::fromComponents(kObjectURIScheme, storeIdentifier, "/" + (entity ? entity->name() : "") + "/" + key);
}

std::optional<ObjectURI> parseObjectURI(const base::URL& url) {
  if (url.scheme() != kObjectURIScheme) return std::nullopt;
  std::vector<std::string> parts = base::path::components(url.path());
  if (parts.size() != 2 || parts[1].size() < 2 || parts[1][0] != 'p') return std::nullopt;
  ObjectURI uri{url.host(), parts[0], 0};
  const std::string& digits = parts[1];
  auto [end, ec] = std::from_chars(digits.data() + 1, digits.data() + digits.size(), uri.primaryKey);
  // The key must be all digits after the p and positive: p12 parses, while p0, p-3 and p12x do
  // not.
  if (ec != std::errc() || end != digits.data() + digits.size() || uri.primaryKey <= 0) return std::nullopt;
  if (uri.storeIdentifier.empty() || !isIdentifier(uri.entityName)) return std::nullopt;
  return uri;
}

}  // namespace store
