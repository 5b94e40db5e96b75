#pragma once
// A reading of a Lamport clock with the id of the machine that took it as tie-break: the order of
// changes made on different machines. Wall clocks decide nothing.
#include <compare>
#include <cstdint>
#include <string>

#include "platform/base/value.h"

namespace store {

struct Clock {
  std::int64_t counter = 0;
  std::string machine;

  bool isNone() const { return counter == 0 && machine.empty(); }
  friend std::strong_ordering operator<=>(const Clock& a, const Clock& b) {
    if (auto order = a.counter <=> b.counter; order != 0) return order;
    return a.machine.compare(b.machine) <=> 0;
  }
  friend bool operator==(const Clock&, const Clock&) = default;

  // [counter, machine]; fromJSON answers none for anything else.
  base::Value toJSON() const { return base::Array{base::Value(counter), base::Value(machine)}; }
  static Clock fromJSON(const base::Value& json) {
    const base::Array* pair = json.array();
    if (!pair || pair->size() != 2 || !(*pair)[0].isInteger() || !(*pair)[1].string() || *(*pair)[0].integer() < 0) return {};
    return Clock{*(*pair)[0].integer(), *(*pair)[1].string()};
  }
};

}  // namespace store
