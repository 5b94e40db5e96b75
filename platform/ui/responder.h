#pragma once
// Objects that take part in the responder chain: views, controllers, windows, scenes and the
// application. Named actions (the platform's selectors, "copy:") are answered by the handlers a
// responder registers; an action sent with no target goes to the first responder that answers it,
// walking from the key window's first responder up the chain.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ui/model_object.h"

namespace ui {

class Window;

class Responder : public ModelObject {
 public:
  using ActionHandler = std::function<void(const std::shared_ptr<ModelObject>& sender)>;

  std::string className() const override { return "UIResponder"; }

  virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool canResignFirstResponder() const { return true; }
  // False when this responder cannot take the focus or is in no window.
  virtual bool becomeFirstResponder();
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;

  // Answers the named action from now on (an empty handler stops answering it).
  void setActionHandler(const std::string& action, ActionHandler handler);
  virtual bool canPerformAction(const std::string& action, const std::shared_ptr<ModelObject>& sender) const;
  // Runs this responder's handler; false when it has none.
  bool performAction(const std::string& action, const std::shared_ptr<ModelObject>& sender);
  // This responder or the first one up the chain that can perform the action.
  std::shared_ptr<Responder> targetForAction(const std::string& action, const std::shared_ptr<ModelObject>& sender);

  // The window whose first responder this responder would be; none outside every window.
  virtual std::shared_ptr<Window> responderWindow() const { return nullptr; }

 private:
  std::map<std::string, std::shared_ptr<ActionHandler>> actions_;
};

}  // namespace ui
