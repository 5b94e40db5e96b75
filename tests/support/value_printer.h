#pragma once
// Failed expectations on values print them as JSON rather than as bytes.
#include <ostream>

#include "platform/base/value.h"

namespace base {

inline void PrintTo(const Value& value, std::ostream* out) { *out << value.toJSON(); }

}  // namespace base
