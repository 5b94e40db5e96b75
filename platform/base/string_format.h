#pragma once
// Fills a format in the platform's style ("%@" for an object, printf conversions for numbers) from
// values. Format texts often come from resource files, so nothing in one can crash the program: a
// missing argument is null, a number conversion takes the argument's number coercion (0 when it has
// none), and an unknown or oversized conversion is copied as written.
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/value.h"

namespace base {

// Conversions: "%@" and "%s" (a string as it is, a number's shortest decimal form, null as
// "(null)"), "%d %i %u %x %X %o" (integers, length modifiers ignored), "%f %F %e %E %g %G %a %A"
// (reals), with printf's flags, width and precision, and "%%".
std::string stringWithFormat(std::string_view format, const std::vector<Value>& arguments);

}  // namespace base
