/*
 * Builds a share request from a list of items, works out from the item kinds which desktop
 * activities apply, and on finish dismisses itself before reporting the chosen activity to the
 * handler.
 */
#include "platform/ui/activity_view_controller.h"

#include <algorithm>

namespace ui {

std::shared_ptr<ActivityViewController> ActivityViewController::initWithActivityItems(std::vector<ActivityItem> items) {
  return std::make_shared<ActivityViewController>(std::move(items));
}

ActivityViewController::ActivityViewController(std::vector<ActivityItem> items) : items_(std::move(items)) {
  setModalPresentationStyle(ModalPresentationStyle::Popover);
}

std::vector<ActivityType> ActivityViewController::availableActivities() const {
  // Copy is offered for any item list, even an empty one.
  std::vector<ActivityType> activities{ActivityType::Copy};
  bool picture = std::any_of(items_.begin(), items_.end(), [](const ActivityItem& item) {
    return std::holds_alternative<std::shared_ptr<Image>>(item);
  });
  bool file = std::any_of(items_.begin(), items_.end(), [](const ActivityItem& item) {
    return std::holds_alternative<base::URL>(item) && std::get<base::URL>(item).isFileURL();
  });
  // Example: an image and a text give Copy, SaveToFile; a file URL gives Copy, SaveToFile,
  // OpenWith; a non-file URL gives Copy alone.
  if (picture || file) activities.push_back(ActivityType::SaveToFile);
  if (file) activities.push_back(ActivityType::OpenWith);
  return activities;
}

void ActivityViewController::finishWithActivity(std::optional<ActivityType> activity, bool completed) {
  // Moving the handler out and clearing it means a second finish call reports nothing.
  auto completion = std::move(completion_);
  completion_ = nullptr;
  dismiss(true, [completion, activity, completed] {
    if (completion) completion(activity, completed);
  });
}

}  // namespace ui
