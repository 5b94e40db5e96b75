#pragma once
// Animations in a model that draws nothing: the changes take their end values at once (so every
// reader sees them), the presenter hears how long they were animated over, and the completion runs
// once the duration has passed on the main run loop's clock (virtual in tests).
#include <functional>

namespace ui {

using AnimationCompletion = std::function<void(bool finished)>;

// The completion never runs inside the call: after `delay` + `duration`, or on the next turn when
// animations are off.
void animate(double duration, const std::function<void()>& changes, AnimationCompletion completion = nullptr);
void animate(double duration, double delay, const std::function<void()>& changes,
             AnimationCompletion completion = nullptr);

// A process-wide switch (tests and reduced motion): off, every animation takes no time.
void setAnimationsEnabled(bool enabled);
bool areAnimationsEnabled();
// Runs `changes` outside any animation.
void performWithoutAnimation(const std::function<void()>& changes);

// The duration of the animation whose changes are running now; 0 outside one.
double currentAnimationDuration();

}  // namespace ui
