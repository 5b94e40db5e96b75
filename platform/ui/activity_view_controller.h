#pragma once
// A share request: the items handed over to share (pictures, texts, addresses) and what became of
// them. It is presented like any controller (usually as a popover anchored at what was tapped); the
// desktop shows it as a popover with Copy, Save As… and, for files, Open With…, and reports the
// chosen activity back through finishWithActivity.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/url.h"
#include "platform/ui/image.h"
#include "platform/ui/view_controller.h"

namespace ui {

using ActivityItem = std::variant<std::shared_ptr<Image>, std::string, base::URL>;

// The desktop's activities.
enum class ActivityType { Copy, SaveToFile, OpenWith };

class ActivityViewController : public ViewController {
 public:
  // Called once: the activity chosen (none when cancelled) and whether it completed.
  using CompletionHandler = std::function<void(std::optional<ActivityType>, bool completed)>;

  static std::shared_ptr<ActivityViewController> initWithActivityItems(std::vector<ActivityItem> items);
  explicit ActivityViewController(std::vector<ActivityItem> items);
  std::string className() const override { return "UIActivityViewController"; }

  const std::vector<ActivityItem>& activityItems() const { return items_; }
  // What the items allow: copying always, saving pictures and files, opening files with another program.
  std::vector<ActivityType> availableActivities() const;

  const CompletionHandler& completionWithItemsHandler() const { return completion_; }
  void setCompletionWithItemsHandler(CompletionHandler handler) { completion_ = std::move(handler); }

  // The shell did (or gave up on) the activity: the request is dismissed and the handler told.
  void finishWithActivity(std::optional<ActivityType> activity, bool completed);

 private:
  std::vector<ActivityItem> items_;
  CompletionHandler completion_;
};

}  // namespace ui
