#include "platform/ui/display_cycle.h"

#include <memory>

#include "platform/dispatch/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/change_notice.h"
#include "platform/ui/window.h"

namespace ui {

namespace {
// Lives inside the posted task: when the loop runs or discards the task (a test's fresh loop), the
// token goes and the next change schedules the cycle again.
std::weak_ptr<int> gPending;
}  // namespace

void DisplayCycle::schedule() {
  if (!gPending.expired()) return;
  auto token = std::make_shared<int>(0);
  gPending = token;
  dispatch::RunLoop::main().post([token] { run(); });
}

void DisplayCycle::run() {
  gPending.reset();
  for (const auto& window : Application::sharedApplication()->windows()) window->layoutIfNeeded();
  ChangeNotice::shared().flush();
}

}  // namespace ui
