#pragma once

namespace testing_support {

// How long a test waits on the real clock for what comes in its own time (a page's load, a window,
// a program's answer): far beyond what it takes on a loaded machine, so only what never comes
// reaches it.
constexpr double kDeadline = 60;

}  // namespace testing_support
