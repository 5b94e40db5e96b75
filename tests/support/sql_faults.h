#pragma once
// Makes the n-th prepare, step or exec of any store connection fail (counted from 1 once armed, on
// every thread) while it lives, as SQLite's own tests inject faults: run the same work for n = 1, 2, …
// until it no longer reaches the n-th statement, and every statement has failed once.
#include <atomic>
#include <functional>

#include "platform/store/sqlite.h"

namespace testing_support {

class SqlFaultAt {
 public:
  // Only statements for which `counts` answers true are counted (all without it).
  explicit SqlFaultAt(int n, std::function<bool()> counts = nullptr) : n_(n), counts_(std::move(counts)) {
    store::sql::setFaultInjectorForTesting([this](store::sql::Operation) {
      if (counts_ && !counts_()) return false;
      const int reached = ++count_;
      if (reached != n_) return false;
      fired_ = true;
      return true;
    });
  }
  ~SqlFaultAt() { store::sql::setFaultInjectorForTesting(nullptr); }
  SqlFaultAt(const SqlFaultAt&) = delete;
  SqlFaultAt& operator=(const SqlFaultAt&) = delete;

  bool fired() const { return fired_; }

 private:
  const int n_;
  const std::function<bool()> counts_;
  std::atomic<int> count_ = 0;
  std::atomic<bool> fired_ = false;
};

}  // namespace testing_support
