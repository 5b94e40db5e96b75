#pragma once
// Local changes as sync takes them in. Each journal entry (a save's change of one row, stamped when it
// was saved) becomes the changes of objects it stands for, which are applied through the merger (the
// rows hold them already: what the merger records is their stamps, and what follows from them, such
// as children held back by a deletion) and queued to go out. A change of identity in place becomes a
// deletion of the old identifier (when no other local record holds it) and an insert of the new one,
// with the records that belong to it moved to the new one first; a record that never reached sync
// (made and deleted before it was taken in) leaves nothing.
//
// Taken in first in every sync transaction, so no change from elsewhere is ever decided before a
// local one that was saved earlier: every machine decides it the same way.
#include <string>

#include "platform/cloud/object_merger.h"

namespace cloud {

// False on an SQL failure (roll the transaction back). Entries without a stamp (written by an older
// version) are stamped now; `machine` stamps those whose machine was not known when they were saved.
bool takeInLocalChanges(SyncDatabase& db, ObjectMerger& merger, const std::string& machine);

}  // namespace cloud
