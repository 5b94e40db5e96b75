#pragma once
// How the presenter hears of the model's changes without polling: every model object reports "this
// property changed" here; the notice gathers the reports of one run-loop turn, the display cycle
// lays the windows out, and then the one installed observer gets the batch. Nothing is gathered while
// no observer is installed (tests without a presenter pay nothing).
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ui {

class ModelObject;

struct Change {
  std::weak_ptr<ModelObject> object;
  std::set<std::string> properties;
  // The longest animation any of the changes was made in; 0 for none.
  double animationDuration = 0;
};

class ChangeObserver {
 public:
  virtual ~ChangeObserver() = default;
  // After a run-loop turn that changed something, in the order the objects first changed.
  virtual void modelDidChange(const std::vector<Change>& changes) = 0;
};

class ChangeNotice {
 public:
  static ChangeNotice& shared();

  // Main thread. One observer at a time (the presenter); held weakly.
  void setObserver(std::weak_ptr<ChangeObserver> observer);
  bool hasObserver() const { return !observer_.expired(); }

  void record(ModelObject& object, std::string_view property);
  // Hands what was gathered to the observer now (the display cycle calls it once per turn).
  void flush();

 private:
  std::weak_ptr<ChangeObserver> observer_;
  std::vector<Change> pending_;
  std::unordered_map<const ModelObject*, std::size_t> index_;
};

}  // namespace ui
