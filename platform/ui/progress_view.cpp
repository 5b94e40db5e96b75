/*
 * Builds a progress view in a given style; setProgress clamps to 0...1 (1.5 becomes 1) and ignores
 * the animated flag.
 */
#include "platform/ui/progress_view.h"

#include <algorithm>

namespace ui {

std::shared_ptr<ProgressView> ProgressView::initWithProgressViewStyle(ProgressViewStyle style) {
  auto view = std::make_shared<ProgressView>();
  view->setProgressViewStyle(style);
  return view;
}

void ProgressView::setProgress(double progress, bool) { setProperty(progress_, std::clamp(progress, 0.0, 1.0), "progress"); }

}  // namespace ui
