#pragma once
// Behaviour attached to a view from outside (an edit menu, later others): the view holds its
// interactions, and each knows the view it belongs to.
#include <memory>

#include "platform/ui/model_object.h"

namespace ui {

class View;

class Interaction : public ModelObject {
 public:
  std::shared_ptr<View> view() const { return view_.lock(); }
  virtual void willMoveToView(const std::shared_ptr<View>& view) {}
  virtual void didMoveToView(const std::shared_ptr<View>& view) {}

 private:
  friend class View;
  std::weak_ptr<View> view_;
};

}  // namespace ui
