#pragma once
#include <chrono>

namespace base {

// A point in time, as the platform's date type.
using Date = std::chrono::system_clock::time_point;

}  // namespace base
