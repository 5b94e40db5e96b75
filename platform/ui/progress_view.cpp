#include "platform/ui/progress_view.h"

#include <algorithm>

namespace ui {

void ProgressView::setProgress(double progress, bool) { setProperty(progress_, std::clamp(progress, 0.0, 1.0), "progress"); }

}  // namespace ui
