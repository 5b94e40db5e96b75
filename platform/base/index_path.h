/*
 * Holds a vector of indexes compared element by element. A path orders by its first index, and a
 * prefix comes before its extensions.
 */
#pragma once
// A path of indexes into a tree; a table's rows use two: section, then row.
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace base {

class IndexPath {
 public:
  IndexPath() = default;
  IndexPath(std::initializer_list<std::size_t> indexes) : indexes_(indexes) {}
  explicit IndexPath(std::vector<std::size_t> indexes) : indexes_(std::move(indexes)) {}
  // Takes row then section but stores section first: (3, 1) gives {1, 3}.
  static IndexPath indexPathForRowInSection(std::size_t row, std::size_t section) { return IndexPath{section, row}; }

  std::size_t length() const { return indexes_.size(); }
  // at() throws std::out_of_range past the end; section() needs one index and row() needs two.
  std::size_t indexAtPosition(std::size_t position) const { return indexes_.at(position); }
  const std::vector<std::size_t>& indexes() const { return indexes_; }
  std::size_t section() const { return indexes_.at(0); }
  std::size_t row() const { return indexes_.at(1); }
  IndexPath indexPathByAddingIndex(std::size_t index) const {
    IndexPath p = *this;
    p.indexes_.push_back(index);
    return p;
  }

  friend bool operator==(const IndexPath&, const IndexPath&) = default;
  // Ordering is lexicographic: {1} < {1, 0} < {2}.
  friend auto operator<=>(const IndexPath&, const IndexPath&) = default;

 private:
  std::vector<std::size_t> indexes_;
};

}  // namespace base
