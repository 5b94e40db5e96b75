#pragma once
// What a control or bar item does when used: either a callback, or a named action sent to a target
// responder (none: the first responder that answers it, up the responder chain).
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/responder.h"

namespace ui {

struct TargetAction {
  using Handler = std::function<void(const std::shared_ptr<ModelObject>& sender)>;

  // A named action for a target (nullptr: the responder chain).
  static TargetAction action(std::weak_ptr<Responder> target, std::string name);
  static TargetAction callback(Handler handler);
  // A member function of the target, held weakly: `TargetAction::member(self, &Screen::sliderValueChanged)`.
  template <class T, class Sender>
  static TargetAction member(const std::shared_ptr<T>& target, void (T::*method)(const std::shared_ptr<Sender>&)) {
    std::weak_ptr<T> weak = target;
    TargetAction t;
    t.handler = [weak, method](const std::shared_ptr<ModelObject>& sender) {
      if (auto strong = weak.lock()) ((*strong).*method)(std::static_pointer_cast<Sender>(sender));
    };
    return t;
  }

  // Sends it; false when nobody took it (an expired target, or no responder answered).
  bool send(const std::shared_ptr<ModelObject>& sender) const;
  bool isEmpty() const { return !handler && name.empty(); }

  std::weak_ptr<Responder> target;
  bool hasTarget = false;
  std::string name;
  Handler handler;
};

}  // namespace ui
