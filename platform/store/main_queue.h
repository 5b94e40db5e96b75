#pragma once
// The store's use of the main queue: contexts announce their changes on a later turn and run
// perform blocks there.
#include <functional>

namespace store::main_queue {

void post(std::function<void()> task);
// Runs the task on the main queue and waits for it; inline when called on the main thread.
void runAndWait(const std::function<void()>& task);

}  // namespace store::main_queue
