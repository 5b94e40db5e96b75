/*
 * Builds a blur view whose content view is added at construction; layoutSubviews keeps it at the
 * bounds.
 */
#include "platform/ui/visual_effect_view.h"

namespace ui {

std::shared_ptr<VisualEffectView> VisualEffectView::initWithEffect(BlurEffectStyle style) {
  return std::make_shared<VisualEffectView>(style);
}

VisualEffectView::VisualEffectView(BlurEffectStyle style) : style_(style), contentView_(std::make_shared<View>()) {
  addSubview(contentView_);
}

}  // namespace ui
