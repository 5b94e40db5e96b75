#pragma once
// Local changes as they leave for the sync set. The journal's entries after the export mark become one
// list of changes: entries of one row are combined, a change of identity in place becomes a deletion
// of the old identifier plus an insert of the new one, a record that never reached the set leaves no
// deletion behind, and a deletion is sent only when no other local record holds the identifier.
// Entries written by merges (they carry an origin) are skipped and pruned with the rest.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/object_merger.h"

namespace cloud {

struct LocalExport {
  struct Item {
    const store::Entity* entity = nullptr;
    std::int64_t primaryKey = 0;
    std::optional<std::string> unmaps;  // the identifier that leaves the row
    std::optional<std::string> maps;    // the identifier the row takes
  };
  std::vector<Change> changes;
  std::vector<Item> items;
  std::int64_t lastSequence = 0;  // the journal is covered up to here
};

// None on an SQL failure.
std::optional<LocalExport> collectLocalChanges(SyncDatabase& db, ObjectMerger& merger, std::int64_t exportMark);

// Records, once the changes are in the set at `clock`, what they did: object clocks, the rows'
// identifiers (folding rows that now share one), the export mark and the pruned journal.
bool recordLocalExport(SyncDatabase& db, ObjectMerger& merger, const LocalExport& exported, const Clock& clock);

}  // namespace cloud
