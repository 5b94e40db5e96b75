/*
 * Tracks one print request at a time. Each present call checks canBegin, records one anchor while
 * clearing the other, stores the completion and marks the request presented with a "presented"
 * notice. finish clears that mark, notifies, then runs the stored completion once; a later finish
 * does nothing.
 */
#include "platform/ui/print_interaction_controller.h"

#include "platform/dispatch/run_loop.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/view.h"

namespace ui {

namespace {
// Process-wide, starting true; changed only through setPrintingAvailable.
bool printingAvailable = true;
}

bool PrintInteractionController::isPrintingAvailable() {
  dispatch::checkMainThread("printing");
  return printingAvailable;
}

void PrintInteractionController::setPrintingAvailable(bool available) {
  dispatch::checkMainThread("printing");
  printingAvailable = available;
}

std::shared_ptr<PrintInteractionController> PrintInteractionController::sharedPrintController() {
  static std::shared_ptr<PrintInteractionController> shared = std::make_shared<PrintInteractionController>();
  return shared;
}

bool PrintInteractionController::canBegin() const {
  // Refuses while a request is open, with no formatter, or once the formatter's weakly held view
  // is gone.
  return !presented_ && printFormatter_ && printFormatter_->view();
}

void PrintInteractionController::begin(CompletionHandler completion) {
  completion_ = std::move(completion);
  presented_ = true;
  didChange("presented");
}

bool PrintInteractionController::presentFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool,
                                                          CompletionHandler completion) {
  if (!canBegin()) return false;
  barButtonItem_ = item;
  sourceView_.reset();
  sourceRect_ = {};
  begin(std::move(completion));
  return true;
}

bool PrintInteractionController::presentFromRectInView(Rect rect, const std::shared_ptr<View>& view, bool,
                                                       CompletionHandler completion) {
  if (!canBegin()) return false;
  barButtonItem_.reset();
  sourceView_ = view;
  sourceRect_ = rect;
  begin(std::move(completion));
  return true;
}

void PrintInteractionController::finish(bool completed, std::optional<base::Error> error) {
  if (!presented_) return;
  presented_ = false;
  // Moved out before the notice and call, so a handler that starts a new request keeps its own
  // completion intact.
  auto completion = std::move(completion_);
  completion_ = nullptr;
  didChange("presented");
  if (completion) completion(*this, completed, error);
}

}  // namespace ui
