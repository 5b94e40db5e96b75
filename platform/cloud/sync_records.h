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
#include "platform/store/model.h"

namespace cloud {

struct Clock {
  std::int64_t counter = 0;
  std::string machine;

  bool isNone() const { return counter == 0 && machine.empty(); }
  friend std::strong_ordering operator<=>(const Clock& a, const Clock& b) {
    if (auto order = a.counter <=> b.counter; order != 0) return order;
    return a.machine.compare(b.machine) <=> 0;
  }
  friend bool operator==(const Clock&, const Clock&) = default;

  base::Value toJSON() const;
  static Clock fromJSON(const base::Value& json);  // none for anything else
};

// A change of one object, which is named by its entity and global identifier. Values: attributes in
// their own kinds; to-one relationships as the related object's identifier (or null). An insert
// carries every exchanged attribute and relationship; derived attributes never travel.
struct Change {
  enum class Kind { Insert, Update, Delete };
  Kind kind = Kind::Update;
  std::string entity;
  std::string globalIdentifier;
  base::Dictionary values;
};

struct ChangeSet {
  std::string machine;
  std::int64_t sequence = 0;
  std::int64_t clock = 0;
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
std::string encodeChangeSet(const ChangeSet& set);
std::optional<ChangeSet> decodeChangeSet(const std::string& text, const store::Model& model);
std::string encodePeerState(const PeerState& state);
std::optional<PeerState> decodePeerState(const std::string& text);
std::string encodeBaseline(const Baseline& baseline);
std::optional<Baseline> decodeBaseline(const std::string& text, const store::Model& model);

// The changes that, applied in any order, rebuild the baseline object.
std::vector<std::pair<Change, Clock>> changesRebuilding(const BaselineObject& object);

// The values of a change restricted to what the entity exchanges, read in their kinds.
base::Dictionary exchangedValues(const store::Entity& entity, const base::Dictionary& values);

}  // namespace cloud
