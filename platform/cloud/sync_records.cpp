/*
 * Converts change sets, peer states and baselines to JSON text and back, and turns a baseline
 * object into the changes that rebuild it. Encoders leave out what the decoders default, such as a
 * delete's values or a baseline object's empty maps and none clocks. Decoding goes through small
 * lenient readers that turn missing or mistyped fields into empty strings, zero or empty maps. A
 * record is rejected only when a field it needs is missing. Values are filtered against the model
 * by valuesFromJSON and exchangedValues, so derived attributes, to-many relationships and unknown
 * keys are dropped.
 */
#include "platform/cloud/sync_records.h"

namespace cloud {

namespace {

// Inverse of kindNamed: the three op words are the JSON form of Change::Kind.
const char* kindName(Change::Kind kind) {
  switch (kind) {
    case Change::Kind::Insert: return "insert";
    case Change::Kind::Update: return "update";
    case Change::Kind::Delete: return "delete";
  }
  return "";
}

// Any other op text, a missing one included, gives none, which makes decodeChange drop the change.
std::optional<Change::Kind> kindNamed(const std::string& name) {
  if (name == "insert") return Change::Kind::Insert;
  if (name == "update") return Change::Kind::Update;
  if (name == "delete") return Change::Kind::Delete;
  return std::nullopt;
}

// A missing key or a non-string value reads as an empty string, which callers treat as absent.
std::string text(const base::Value& v, const char* key) {
  const base::Value* found = v.find(key);
  return found && found->string() ? *found->string() : std::string();
}

// A missing key or non-integer value reads as 0. Decoders rely on this: for example, a missing
// sequence fails decodeChangeSet's sequence <= 0 check.
std::int64_t integer(const base::Value& v, const char* key) {
  const base::Value* found = v.find(key);
  return found ? found->integer().value_or(0) : 0;
}

// Null when the key is missing or holds something other than an array.
const base::Array* arrayAt(const base::Value& v, const char* key) {
  const base::Value* found = v.find(key);
  return found ? found->array() : nullptr;
}

base::Value countsToJSON(const std::map<std::string, std::int64_t>& counts) {
  base::Dictionary out;
  for (const auto& [machine, count] : counts) out[machine] = base::Value(static_cast<long long>(count));
  return out;
}

// Keeps only non-negative integer counts. A null pointer or a non-object gives an empty map, so a
// missing watermark map reads as nothing applied.
std::map<std::string, std::int64_t> countsFromJSON(const base::Value* json) {
  std::map<std::string, std::int64_t> out;
  if (json && json->dictionary())
    for (const auto& [machine, count] : *json->dictionary())
      if (count.isInteger() && *count.integer() >= 0) out[machine] = *count.integer();
  return out;
}

// Values of a JSON object read in the entity's kinds; keys that do not travel are left out.
base::Dictionary valuesFromJSON(const store::Entity& entity, const base::Value* json) {
  // store::attributeValueFromJSON converts attributes to their kinds, and derived ones are
  // dropped. A to-one relationship keeps a string identifier and turns anything else into null.
  // To-many relationships and keys the entity lacks are skipped.
  base::Dictionary out;
  if (!json || !json->dictionary()) return out;
  for (const auto& [key, value] : *json->dictionary()) {
    if (const store::Attribute* a = entity.attribute(key)) {
      if (a->sync != store::SyncRole::Derived) out[key] = store::attributeValueFromJSON(*a, value);
    } else if (const store::Relationship* r = entity.relationship(key); r && !r->toMany) {
      out[key] = value.string() ? value : base::Value();
    }
  }
  return out;
}

// Text that is not valid JSON, or whose top level is not an object, gives none.
std::optional<base::Value> parseObject(const std::string& textValue) {
  std::optional<base::Value> json = base::Value::fromJSON(textValue);
  if (!json || !json->dictionary()) return std::nullopt;
  return json;
}

}  // namespace

// Keeps the same keys as valuesFromJSON for values already in their kinds; attribute values are
// copied without conversion.
base::Dictionary exchangedValues(const store::Entity& entity, const base::Dictionary& values) {
  base::Dictionary out;
  for (const auto& [key, value] : values) {
    if (const store::Attribute* a = entity.attribute(key)) {
      if (a->sync != store::SyncRole::Derived) out[key] = value;
    } else if (const store::Relationship* r = entity.relationship(key); r && !r->toMany) {
      out[key] = value.string() ? value : base::Value();
    }
  }
  return out;
}

// A delete is written without a values key, and decodeChange ignores values on deletes in any
// case.
base::Value encodeChange(const Change& change) {
  base::Dictionary c{{"op", kindName(change.kind)}, {"entity", change.entity}, {"id", change.globalIdentifier},
                     {"clock", change.clock.toJSON()}};
  if (change.kind != Change::Kind::Delete) c["values"] = change.values;
  return c;
}

std::optional<Change> decodeChange(const base::Value& json, const store::Model& model, const Clock& clock) {
  std::optional<Change::Kind> kind = kindNamed(text(json, "op"));
  const store::Entity* entity = model.entity(text(json, "entity"));
  std::string id = text(json, "id");
  // The entity must exist in this model and the id must be non-empty; the decoded change takes the
  // model's own entity name.
  if (!kind || !entity || id.empty()) return std::nullopt;
  Change change{*kind, entity->name(), std::move(id),
                *kind == Change::Kind::Delete ? base::Dictionary() : valuesFromJSON(*entity, json.find("values")), clock};
  // The given `clock` is only a fallback: a "clock" field in the change replaces it.
  if (const base::Value* stamp = json.find("clock")) change.clock = Clock::fromJSON(*stamp);
  // A change must end with a stamp that is not none and names a machine, taken from its own field
  // or from the fallback; otherwise it is dropped.
  if (change.clock.isNone() || change.clock.machine.empty()) return std::nullopt;
  return change;
}

std::string encodeChangeSet(const ChangeSet& set) {
  base::Array changes;
  changes.reserve(set.changes.size());
  for (const Change& change : set.changes) changes.push_back(encodeChange(change));
  // Always writes the current format, so every set encoded here is read back with per-change
  // stamps.
  return base::Value(base::Dictionary{{"format", kChangeSetFormat},
                                      {"machine", set.machine},
                                      {"sequence", set.sequence},
                                      {"clock", set.clock},
                                      {"changes", std::move(changes)}})
      .toJSON();
}

std::optional<ChangeSet> decodeChangeSet(const std::string& textValue, const store::Model& model) {
  std::optional<base::Value> json = parseObject(textValue);
  if (!json) return std::nullopt;
  ChangeSet set{text(*json, "machine"), integer(*json, "sequence"), integer(*json, "clock"), {}};
  const base::Array* changes = arrayAt(*json, "changes");
  // Sets of a newer format are refused whole. A missing format reads as 0 and passes.
  if (set.machine.empty() || set.sequence <= 0 || set.clock <= 0 || !changes || integer(*json, "format") > kChangeSetFormat)
    return std::nullopt;
  // Format 1 stamps every change with the set's clock; format 2 each change with its own.
  const Clock setClock = json->find("format") ? Clock() : Clock{set.clock, set.machine};
  // For example, a set without a format key from machine "a" with clock 9 gives each unstamped
  // change the stamp 9 on "a". A set with any format key gives no fallback, so each change must
  // carry its own stamp.
  set.changes.reserve(changes->size());
  for (const base::Value& c : *changes)
    if (std::optional<Change> change = decodeChange(c, model, setClock)) set.changes.push_back(std::move(*change));
  return set;
}

std::string encodePeerState(const PeerState& state) {
  // Integer counts are cast to long long for base::Value. The baseline is nested as its sequence
  // and its covers map.
  return base::Value(base::Dictionary{{"machine", state.machine},
                                      {"time", state.time},
                                      {"lamport", static_cast<long long>(state.lamport)},
                                      {"changes", static_cast<long long>(state.changes)},
                                      {"applied", countsToJSON(state.applied)},
                                      {"baseline", base::Dictionary{{"sequence", static_cast<long long>(state.baselineSequence)},
                                                                    {"covers", countsToJSON(state.baselineCovers)}}}})
      .toJSON();
}

// Only the machine is required. Every other field defaults to 0 or empty, and a missing baseline
// object leaves baselineSequence at 0.
std::optional<PeerState> decodePeerState(const std::string& textValue) {
  std::optional<base::Value> json = parseObject(textValue);
  if (!json) return std::nullopt;
  PeerState state;
  state.machine = text(*json, "machine");
  if (state.machine.empty()) return std::nullopt;
  // time is read as a real number; a missing or non-real value gives 0.
  if (const base::Value* time = json->find("time")) state.time = time->real().value_or(0);
  state.lamport = integer(*json, "lamport");
  state.changes = integer(*json, "changes");
  state.applied = countsFromJSON(json->find("applied"));
  if (const base::Value* baseline = json->find("baseline")) {
    state.baselineSequence = integer(*baseline, "sequence");
    state.baselineCovers = countsFromJSON(baseline->find("covers"));
  }
  return state;
}

std::string encodeBaseline(const Baseline& baseline) {
  base::Array objects;
  objects.reserve(baseline.objects.size());
  for (const BaselineObject& o : baseline.objects) {
    base::Dictionary object{{"entity", o.entity}, {"id", o.globalIdentifier}};
    // None clocks and empty maps are left out, and decodeBaseline reads their absence back as the
    // defaults.
    if (!o.born.isNone()) object["born"] = o.born.toJSON();
    if (!o.died.isNone()) object["died"] = o.died.toJSON();
    if (!o.values.empty()) object["values"] = o.values;
    if (!o.clocks.empty()) {
      base::Dictionary clocks;
      for (const auto& [key, clock] : o.clocks) clocks[key] = clock.toJSON();
      object["clocks"] = std::move(clocks);
    }
    if (!o.ghost.empty()) {
      base::Dictionary ghost;
      // Each ghost entry becomes an object holding its value and its clock.
      for (const auto& [key, entry] : o.ghost) ghost[key] = base::Dictionary{{"value", entry.first}, {"clock", entry.second.toJSON()}};
      object["ghost"] = std::move(ghost);
    }
    objects.emplace_back(std::move(object));
  }
  return base::Value(base::Dictionary{{"machine", baseline.machine},
                                      {"lamport", static_cast<long long>(baseline.lamport)},
                                      {"covers", countsToJSON(baseline.covers)},
                                      {"objects", std::move(objects)}})
      .toJSON();
}

std::optional<Baseline> decodeBaseline(const std::string& textValue, const store::Model& model) {
  std::optional<base::Value> json = parseObject(textValue);
  if (!json) return std::nullopt;
  // Lamport reads as 0 and covers as empty when absent; only the machine and the objects array are
  // required.
  Baseline baseline{text(*json, "machine"), integer(*json, "lamport"), countsFromJSON(json->find("covers")), {}};
  const base::Array* objects = arrayAt(*json, "objects");
  if (baseline.machine.empty() || !objects) return std::nullopt;
  for (const base::Value& o : *objects) {
    const store::Entity* entity = model.entity(text(o, "entity"));
    std::string id = text(o, "id");
    // An object of an entity this model lacks, or without an id, is skipped without failing the
    // whole baseline.
    if (!entity || id.empty()) continue;
    BaselineObject object{entity->name(), std::move(id), {}, {}, valuesFromJSON(*entity, o.find("values")), {}, {}};
    if (const base::Value* born = o.find("born")) object.born = Clock::fromJSON(*born);
    if (const base::Value* died = o.find("died")) object.died = Clock::fromJSON(*died);
    // An attribute clock is kept only for a key whose value survived decoding, so clocks for
    // dropped or unknown keys are discarded.
    if (const base::Value* clocks = o.find("clocks"); clocks && clocks->dictionary())
      for (const auto& [key, clock] : *clocks->dictionary())
        if (object.values.count(key)) object.clocks[key] = Clock::fromJSON(clock);
    if (const base::Value* ghost = o.find("ghost"); ghost && ghost->dictionary())
      for (const auto& [key, entry] : *ghost->dictionary()) {
        const base::Value* value = entry.find("value");
        const base::Value* clock = entry.find("clock");
        // Entries missing either their value or their clock are skipped.
        if (!value || !clock) continue;
        // The ghost value is wrapped as a one-key object so valuesFromJSON applies the same
        // conversion and filtering as for live values. A key it drops leaves no ghost entry.
        base::Value single(base::Dictionary{{key, *value}});
        base::Dictionary read = valuesFromJSON(*entity, &single);
        if (auto it = read.find(key); it != read.end()) object.ghost[key] = {it->second, Clock::fromJSON(*clock)};
      }
    baseline.objects.push_back(std::move(object));
  }
  return baseline;
}

// For example, an object born at 3 on "a" whose title has clock 5 on "b" gives an update of title
// stamped 5 on "b", then an insert of all values stamped 3 on "a". A died clock adds a delete
// last.
std::vector<Change> changesRebuilding(const BaselineObject& object) {
  // Later values first: they wait for the insert, which then takes them with their own clocks (a
  // child's link clock decides whether a parent's deletion takes it along).
  std::vector<Change> out;
  for (const auto& [key, clock] : object.clocks) {
    auto value = object.values.find(key);
    // Only keys that have both a clock and a value produce an update.
    if (value != object.values.end())
      out.push_back(Change{Change::Kind::Update, object.entity, object.globalIdentifier, {{key, value->second}}, clock});
  }
  for (const auto& [key, entry] : object.ghost)
    out.push_back(Change{Change::Kind::Update, object.entity, object.globalIdentifier, {{key, entry.first}}, entry.second});
  if (!object.born.isNone()) out.push_back(Change{Change::Kind::Insert, object.entity, object.globalIdentifier, object.values, object.born});
  if (!object.died.isNone()) out.push_back(Change{Change::Kind::Delete, object.entity, object.globalIdentifier, {}, object.died});
  return out;
}

}  // namespace cloud
