#pragma once
// The image viewer's description panel: white text over a black bar's backdrop, read-only and never
// focused, 5 pt inside the panel, which is 10 pt taller than its text (up to the height offered).
#include <memory>

#include "platform/ui/font.h"
#include "platform/ui/text_view.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/view.h"

class WPJImageDescriptionTextView : public ui::TextView {
 public:
  using TextView::TextView;
  std::string className() const override { return "WPJImageDescriptionTextView"; }
  // Never edited or selected.
  bool canBecomeFirstResponder() const override { return false; }
};

class WPJImageDescriptionView : public ui::View {
 public:
  static constexpr double kTextInset = 5;

  static std::shared_ptr<WPJImageDescriptionView> initWithFont(std::shared_ptr<ui::Font> font);
  explicit WPJImageDescriptionView(std::shared_ptr<ui::Font> font = nullptr);
  std::string className() const override { return "WPJImageDescriptionView"; }

  const std::shared_ptr<WPJImageDescriptionTextView>& textView() const { return textView_; }
  const std::shared_ptr<ui::Toolbar>& backdrop() const { return backdrop_; }

  ui::Size sizeThatFits(ui::Size size) const override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Toolbar> backdrop_;
  std::shared_ptr<WPJImageDescriptionTextView> textView_;
};
