#pragma once
// What machines tell each other through a sync set: change sets, baselines and published states,
// with their JSON forms.
//
// Order is a Lamport clock with the machine's id as tie-break: wall clocks decide nothing. Every value
// of an object's attribute carries the clock of the change that wrote it; per attribute the later
// change wins. A deletion wins over changes with lower clocks, and an insert with a later clock
// revives the object.
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/value.h"
#include "platform/store/logical_clock.h"
#include "platform/store/model.h"

namespace cloud {

using store::Clock;

// A change of one object, which is named by its entity and global identifier, stamped with the clock
// of the save that made it. Values: attributes in their own kinds; to-one relationships as the related
// object's identifier (or null). An insert carries every exchanged attribute and relationship; derived
// attributes never travel.
struct Change {
  enum class Kind { Insert, Update, Delete };
  Kind kind = Kind::Update;
  std::string entity;
  std::string globalIdentifier;
  base::Dictionary values;
  Clock clock;
};

// Change sets carry each change's own stamp (format 2). Those of format 1, written by an older
// version, stamped every change with the set's clock and machine, which decoding gives them.
inline constexpr std::int64_t kChangeSetFormat = 2;

struct ChangeSet {
  std::string machine;
  std::int64_t sequence = 0;
  std::int64_t clock = 0;  // the highest counter of its changes' stamps
  std::vector<Change> changes;
};

// One machine's account of itself, published in its folder after its passes: how far it has applied
// each machine's change sets (contiguous watermarks), its clock and own count of change sets, the
// wall-clock time it was written (only to tell machines that have been silent for long), and what its
// latest baseline covers.
struct PeerState {
  std::string machine;
  double time = 0;
  std::int64_t lamport = 0;
  std::int64_t changes = 0;
  std::map<std::string, std::int64_t> applied;
  std::int64_t baselineSequence = 0;  // 0: none
  std::map<std::string, std::int64_t> baselineCovers;
};

// One object of a baseline: its clocks and, when alive, its values; attributes whose clock is later
// than `born` have it in `clocks`. A dead object keeps, as `ghost`, values written after its deletion.
struct BaselineObject {
  std::string entity;
  std::string globalIdentifier;
  Clock born, died;
  base::Dictionary values;
  std::map<std::string, Clock> clocks;
  std::map<std::string, std::pair<base::Value, Clock>> ghost;
};

// Everything a machine knows, covering the change sets up to its watermarks: a new machine starts
// from one instead of from change sets that may have been removed.
struct Baseline {
  std::string machine;
  std::int64_t lamport = 0;
  std::map<std::string, std::int64_t> covers;
  std::vector<BaselineObject> objects;
};

// JSON texts. Decoding takes the model: entities and keys it does not know are left out (a newer
// model elsewhere), values are read in their attributes' kinds; none for a text of another shape.
base::Value encodeChange(const Change& change);
// None for a change of an entity the model lacks, or one that is not a change; `clock` is the stamp
// of one that carries none.
std::optional<Change> decodeChange(const base::Value& json, const store::Model& model, const Clock& clock = {});
std::string encodeChangeSet(const ChangeSet& set);
std::optional<ChangeSet> decodeChangeSet(const std::string& text, const store::Model& model);
std::string encodePeerState(const PeerState& state);
std::optional<PeerState> decodePeerState(const std::string& text);
std::string encodeBaseline(const Baseline& baseline);
std::optional<Baseline> decodeBaseline(const std::string& text, const store::Model& model);

// The changes, each with its stamp, that, applied in any order, rebuild the baseline object.
std::vector<Change> changesRebuilding(const BaselineObject& object);

// The values of a change restricted to what the entity exchanges, read in their kinds.
base::Dictionary exchangedValues(const store::Entity& entity, const base::Dictionary& values);

}  // namespace cloud
