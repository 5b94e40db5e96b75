/*
 * Attaches and detaches interactions, keeping the view's list and each interaction's weak link
 * back in step, with the will and did callbacks around each move and an "interactions" change
 * reported after it.
 */
#include "platform/ui/interaction.h"

#include <algorithm>

#include "platform/ui/view.h"

namespace ui {

void View::addInteraction(const std::shared_ptr<Interaction>& interaction) {
  if (!interaction || interaction->view().get() == this) return;
  auto self = sharedAs<View>();
  // An interaction belongs to one view at a time, so it leaves its old view first.
  if (auto old = interaction->view()) old->removeInteraction(interaction);
  interaction->willMoveToView(self);
  interactions_.push_back(interaction);
  interaction->view_ = self;
  interaction->didMoveToView(self);
  didChange("interactions");
}

void View::removeInteraction(const std::shared_ptr<Interaction>& interaction) {
  auto it = std::find(interactions_.begin(), interactions_.end(), interaction);
  if (it == interactions_.end()) return;
  interaction->willMoveToView(nullptr);
  interactions_.erase(it);
  interaction->view_.reset();
  interaction->didMoveToView(nullptr);
  didChange("interactions");
}

}  // namespace ui
