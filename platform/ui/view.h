#pragma once
// A node of the headless interface model: geometry, hierarchy and the flags a screen reads and drives.
#include <memory>
#include <vector>

#include "platform/ui/geometry.h"

namespace ui {

class View : public std::enable_shared_from_this<View> {
 public:
  static std::shared_ptr<View> initWithFrame(Rect frame);
  explicit View(Rect frame = {});
  virtual ~View() = default;

  // The frame lies in the superview's coordinates; the bounds keep the frame's size with their own origin.
  Rect frame() const { return frame_; }
  virtual void setFrame(Rect frame);
  Rect bounds() const { return bounds_; }
  virtual void setBounds(Rect bounds);

  std::shared_ptr<View> superview() const { return superview_.lock(); }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  // Moves the view from its current superview (when any) to the top of this one.
  void addSubview(const std::shared_ptr<View>& view);
  void insertSubviewAboveSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
  void removeFromSuperview();

  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  virtual void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }

 private:
  void detachFromSuperview();

  Rect frame_;
  Rect bounds_;
  std::weak_ptr<View> superview_;
  std::vector<std::shared_ptr<View>> subviews_;
  bool hidden_ = false;
  double alpha_ = 1.0;
  bool userInteractionEnabled_ = true;
};

}  // namespace ui
