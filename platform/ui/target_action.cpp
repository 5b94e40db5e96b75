/*
 * A callback runs at once and counts as taken; otherwise a named action goes through the
 * application's sendAction, with a null target when none was given. A target that was alive when
 * the action was made but is gone now drops the action.
 */
#include "platform/ui/target_action.h"

#include "platform/ui/application.h"

namespace ui {

TargetAction TargetAction::action(std::weak_ptr<Responder> target, std::string name) {
  TargetAction t;
  t.hasTarget = !target.expired();
  t.target = std::move(target);
  t.name = std::move(name);
  return t;
}

TargetAction TargetAction::callback(Handler handler) {
  TargetAction t;
  t.handler = std::move(handler);
  return t;
}

bool TargetAction::send(const std::shared_ptr<ModelObject>& sender) const {
  if (handler) {
    handler(sender);
    return true;
  }
  if (name.empty()) return false;
  auto to = target.lock();
  if (hasTarget && !to) return false;
  return Application::sharedApplication()->sendAction(name, to, sender);
}

}  // namespace ui
