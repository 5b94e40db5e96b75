#pragma once
// The identity of a record: its entity, its row key and the identifier of the store that holds it.
// An unsaved object has a temporary identity until its first save.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/url.h"

namespace store {

class Entity;

struct ObjectID {
  const Entity* entity = nullptr;
  std::string storeIdentifier;
  std::int64_t primaryKey = 0;   // 0 while temporary
  std::uint64_t temporaryKey = 0;

  bool isTemporaryID() const { return primaryKey == 0; }
  // "tomelet-store://<store UUID>/<entity>/p<row key>" ("t<n>" for a temporary one). The store's
  // identifier makes an ID from a replaced store resolve to nothing instead of to another record.
  base::URL URIRepresentation() const;

  friend bool operator==(const ObjectID& a, const ObjectID& b) {
    return a.entity == b.entity && a.storeIdentifier == b.storeIdentifier && a.primaryKey == b.primaryKey &&
           a.temporaryKey == b.temporaryKey;
  }
};

// The parts of a URI representation: store identifier, entity name and row key; none when the URL
// is not one, or names a temporary identity.
struct ObjectURI {
  std::string storeIdentifier;
  std::string entityName;
  std::int64_t primaryKey = 0;
};
std::optional<ObjectURI> parseObjectURI(const base::URL& url);

inline constexpr const char* kObjectURIScheme = "tomelet-store";

}  // namespace store
