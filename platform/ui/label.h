#pragma once
// Read-only text: plain or attributed (runs over UTF-16 ranges with colour, underline, background and
// font), a font and colour for the whole, alignment, a line limit, truncation and a minimum scale.
// Its size comes from the text measurer.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/attributed_string.h"
#include "platform/ui/font.h"
#include "platform/ui/text_holder.h"
#include "platform/ui/text_measurer.h"
#include "platform/ui/view.h"

namespace ui {

enum class BaselineAdjustment { AlignBaselines, AlignCenters, None };

class Label : public TextHolder<View> {
 public:
  static std::shared_ptr<Label> initWithFrame(Rect frame);
  explicit Label(Rect frame = {});
  std::string className() const override { return "UILabel"; }

  // 0: any number of lines.
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines);
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode) { setProperty(lineBreakMode_, mode, "lineBreakMode"); }
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts) { setProperty(adjustsFontSize_, adjusts, "adjustsFontSizeToFitWidth"); }
  double minimumScaleFactor() const { return minimumScaleFactor_; }
  void setMinimumScaleFactor(double factor) { setProperty(minimumScaleFactor_, factor, "minimumScaleFactor"); }
  BaselineAdjustment baselineAdjustment() const { return baselineAdjustment_; }
  void setBaselineAdjustment(BaselineAdjustment b) { setProperty(baselineAdjustment_, b, "baselineAdjustment"); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { setProperty(enabled_, enabled, "enabled"); }

  // The size the text needs within `size` (a 0 or unbounded width does not wrap), whole points.
  Size sizeThatFits(Size size) const override;
  // The natural size wraps at preferredMaxLayoutWidth when it is set (0: one unbroken line per paragraph).
  Size intrinsicContentSize() const override { return sizeThatFits({preferredMaxLayoutWidth_, 0}); }
  double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
  void setPreferredMaxLayoutWidth(double width) { setProperty(preferredMaxLayoutWidth_, width, "preferredMaxLayoutWidth"); }
  // Where the text is drawn in the bounds: vertically centred, at most the line limit high.
  Rect textRectForBounds(const Rect& bounds, int numberOfLines) const;
  // The font size the text is drawn at: reduced to fit the width when allowed, not below the minimum scale.
  double displayedFontSize() const;

 protected:
  void textDidChange() override { setNeedsLayout(); }

 private:
  int numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::ByTruncatingTail;
  bool adjustsFontSize_ = false;
  double minimumScaleFactor_ = 0;
  BaselineAdjustment baselineAdjustment_ = BaselineAdjustment::AlignBaselines;
  bool enabled_ = true;
  double preferredMaxLayoutWidth_ = 0;
};

}  // namespace ui
