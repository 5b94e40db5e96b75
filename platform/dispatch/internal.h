#pragma once
// Hooks shared between the parts of the dispatch module; not for use outside it.

namespace dispatch::internal {

// Delivers file-system events the kernel has already queued, without waiting. Answers whether it
// delivered any. The run loop calls it before it moves a virtual clock, so a test's file operation
// is always seen before time passes.
using EventProbe = bool (*)();
void setPendingEventProbe(EventProbe probe);

}  // namespace dispatch::internal
