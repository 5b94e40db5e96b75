#include "platform/ui/responder.h"

#include "platform/ui/window.h"

namespace ui {

bool Responder::becomeFirstResponder() {
  if (isFirstResponder()) {
    // Asked again: on the desktop the keyboard may have gone elsewhere meanwhile (a click in a list
    // takes it without any responder's say); it comes back.
    responderWindow()->firstResponderAskedAgain();
    return true;
  }
  if (!canBecomeFirstResponder()) return false;
  auto window = responderWindow();
  if (!window) return false;
  // The current one lets go through its own resign, so that it can end what it was doing.
  if (auto current = window->firstResponder(); current && current.get() != this && !current->resignFirstResponder()) {
    return false;
  }
  return window->makeFirstResponder(sharedAs<Responder>());
}

bool Responder::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  if (!canResignFirstResponder()) return false;
  if (auto window = responderWindow()) window->makeFirstResponder(nullptr);
  return true;
}

bool Responder::isFirstResponder() const {
  auto window = responderWindow();
  return window && window->firstResponder().get() == this;
}

void Responder::setActionHandler(const std::string& action, ActionHandler handler) {
  if (handler) actions_[action] = std::make_shared<ActionHandler>(std::move(handler));
  else actions_.erase(action);
}

bool Responder::canPerformAction(const std::string& action, const std::shared_ptr<ModelObject>&) const {
  return actions_.count(action) != 0;
}

bool Responder::performAction(const std::string& action, const std::shared_ptr<ModelObject>& sender) {
  auto it = actions_.find(action);
  if (it == actions_.end()) return false;
  auto handler = it->second;  // the handler may replace itself
  (*handler)(sender);
  return true;
}

std::shared_ptr<Responder> Responder::targetForAction(const std::string& action,
                                                      const std::shared_ptr<ModelObject>& sender) {
  for (auto r = sharedAs<Responder>(); r; r = r->nextResponder()) {
    if (r->canPerformAction(action, sender)) return r;
  }
  return nullptr;
}

}  // namespace ui
