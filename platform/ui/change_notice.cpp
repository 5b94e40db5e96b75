#include "platform/ui/change_notice.h"

#include <algorithm>

#include "platform/dispatch/run_loop.h"
#include "platform/ui/animation.h"
#include "platform/ui/display_cycle.h"
#include "platform/ui/model_object.h"

namespace ui {

ChangeNotice& ChangeNotice::shared() {
  static ChangeNotice* notice = new ChangeNotice;
  return *notice;
}

void ChangeNotice::setObserver(std::weak_ptr<ChangeObserver> observer) {
  dispatch::checkMainThread("the change notice's observer");
  observer_ = std::move(observer);
  pending_.clear();
  index_.clear();
}

void ChangeNotice::record(ModelObject& object, std::string_view property) {
  if (observer_.expired()) return;
  auto weak = object.weak_from_this();
  if (weak.expired()) return;  // still being made: its owner reports it when it is attached
  auto [at, added] = index_.try_emplace(&object, pending_.size());
  // An address met again after its first owner died this turn is a new object.
  if (added || pending_[at->second].object.expired()) {
    at->second = pending_.size();
    pending_.push_back({weak, {}, 0});
  }
  Change& change = pending_[at->second];
  change.properties.emplace(property);
  change.animationDuration = std::max(change.animationDuration, currentAnimationDuration());
  DisplayCycle::schedule();
}

void ChangeNotice::flush() {
  auto observer = observer_.lock();
  if (!observer || pending_.empty()) return;
  auto changes = std::move(pending_);
  pending_.clear();
  index_.clear();
  observer->modelDidChange(changes);
}

}  // namespace ui
