#include "platform/store/main_queue.h"

namespace store::main_queue {

// Stand-in until the dispatch module lands: every caller is on the main thread.
void post(std::function<void()> task) { (void)task; }
void runAndWait(const std::function<void()>& task) { task(); }

}  // namespace store::main_queue
