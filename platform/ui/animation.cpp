/*
 * Keeps a process-wide enable flag and the duration of the block now running. animate applies the
 * changes at once under that duration, then queues the completion on the main run loop, always
 * reporting it finished.
 */
#include "platform/ui/animation.h"

#include "platform/dispatch/run_loop.h"

namespace ui {

namespace {
bool gEnabled = true;
double gCurrentDuration = 0;

// Sets the duration seen by the changes for the length of one block.
void runWithDuration(double duration, const std::function<void()>& changes) {
  // Saving and restoring the outer value lets blocks nest: an inner block sees its own duration,
  // and the outer one gets its own back.
  double outer = gCurrentDuration;
  gCurrentDuration = duration;
  if (changes) changes();
  gCurrentDuration = outer;
}
}  // namespace

void animate(double duration, const std::function<void()>& changes, AnimationCompletion completion) {
  animate(duration, 0, changes, std::move(completion));
}

void animate(double duration, double delay, const std::function<void()>& changes, AnimationCompletion completion) {
  dispatch::checkMainThread("an animation");
  double length = gEnabled ? duration : 0;
  runWithDuration(length, changes);
  if (!completion) return;
  auto& loop = dispatch::RunLoop::main();
  double total = gEnabled ? delay + duration : 0;
  auto run = [completion = std::move(completion)] { completion(true); };
  // Example: a duration of 0.3 with a delay of 0.2 fires after 0.5; with animations off the
  // completion is posted for the next turn.
  if (total > 0) loop.schedule(total, run);
  else loop.post(run);
}

void setAnimationsEnabled(bool enabled) { gEnabled = enabled; }
bool areAnimationsEnabled() { return gEnabled; }

void performWithoutAnimation(const std::function<void()>& changes) {
  bool outer = gEnabled;
  gEnabled = false;
  runWithDuration(0, changes);
  gEnabled = outer;
}

double currentAnimationDuration() { return gCurrentDuration; }

}  // namespace ui
