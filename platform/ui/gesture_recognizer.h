#pragma once
// Gesture recognisers: attached to a view, they see the touches that begin on it or on its subviews
// (the window hands them over before the views get them) and turn them into taps and pinches, with
// target–action. One recogniser may wait for others to fail first (a single tap that must not fire
// when the taps turn out to be a double tap).
#include <memory>
#include <vector>

#include "platform/dispatch/run_loop.h"
#include "platform/ui/target_action.h"
#include "platform/ui/view.h"

namespace ui {

enum class GestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizer : public ModelObject {
 public:
  explicit GestureRecognizer(TargetAction action = {});
  ~GestureRecognizer() override;
  std::string className() const override { return "UIGestureRecognizer"; }

  GestureRecognizerState state() const { return state_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // The view it is attached to; none before it is added to one.
  std::shared_ptr<View> view() const { return view_.lock(); }
  void addTarget(TargetAction action);

  // This recogniser recognises only after `other` has failed, and fails when `other` recognises.
  void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);

  // Where the gesture is, in the view's coordinates (none: the window's).
  Point locationInView(const View* view) const;

  // The touches the window hands over.
  virtual void touchesBegan(const Touch& touch) {}
  virtual void touchesMoved(const Touch& touch) {}
  virtual void touchesEnded(const Touch& touch) {}
  virtual void touchesCancelled(const Touch& touch) { setState(GestureRecognizerState::Cancelled); }

 protected:
  // Moves the state. Began, Changed and Ended send the actions (Ended waits while a recogniser this
  // one requires to fail is still deciding); Ended, Cancelled and Failed then return to Possible.
  void setState(GestureRecognizerState state);
  // Back to Possible: the subclass forgets its gesture.
  virtual void reset() {}
  // This recogniser is deciding on the current gesture (it has seen a touch of it).
  void takePart(Point locationInWindow);
  bool isWaitingForFailures() const { return waiting_; }

 private:
  friend class View;
  bool isDeciding() const { return involved_ && state_ == GestureRecognizerState::Possible; }
  bool requirementsPending() const;
  void recognize();
  void finish();
  void requirementFailed();
  void requirementRecognized();

  GestureRecognizerState state_ = GestureRecognizerState::Possible;
  bool enabled_ = true;
  bool involved_ = false;
  bool waiting_ = false;
  Point location_;
  std::weak_ptr<View> view_;
  std::vector<TargetAction> actions_;
  std::vector<std::weak_ptr<GestureRecognizer>> requirements_, dependents_;
};

// Recognises when the required number of taps land close enough in time.
class TapGestureRecognizer : public GestureRecognizer {
 public:
  // The longest pause between the taps of one gesture, and the farthest a finger may move in a tap.
  static constexpr double kMaximumTapInterval = 0.35;
  static constexpr double kAllowableMovement = 10;

  using GestureRecognizer::GestureRecognizer;
  ~TapGestureRecognizer() override;
  std::string className() const override { return "UITapGestureRecognizer"; }

  int numberOfTapsRequired() const { return tapsRequired_; }
  void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps < 1 ? 1 : taps; }

  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;

 protected:
  void reset() override;

 private:
  void cancelTimer();
  int tapsRequired_ = 1;
  int taps_ = 0;
  bool tracking_ = false;
  Point down_;
  dispatch::RunLoop::TimerId timer_ = 0;
};

// Two fingers moving apart or together; the scale is their distance over the starting distance.
class PinchGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  std::string className() const override { return "UIPinchGestureRecognizer"; }

  double scale() const { return scale_; }
  void setScale(double scale) { scale_ = scale; }

  // The window's pinch: began at the centre, changed to the scale, ended.
  void simulatePinch(Point centerInWindow, double scale);

 protected:
  void reset() override { scale_ = 1; }

 private:
  double scale_ = 1;
};

}  // namespace ui
