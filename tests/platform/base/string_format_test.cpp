/*
 * Checks that stringWithFormat fills printf-style specifiers, plus %@ for any Value, from a vector
 * of Value, each row pairing a format and arguments with the exact text expected. The second table
 * shows that malformed or oversized specifiers are copied through as written, and that missing or
 * mismatched arguments print as "(null)" or 0 instead of failing.
 */
#include <gtest/gtest.h>

#include "platform/base/string_format.h"

using base::stringWithFormat;
using base::Value;

// %@ prints a real without trailing zeros (16.0 gives "16") and true as "1"; %d given a real
// truncates, so 24.9 gives "24".
TEST(StringWithFormat, FillsObjectsAndNumbers) {
  struct Case {
    const char* format;
    std::vector<Value> args;
    const char* expected;
  } cases[] = {
      {"font-family:%@;size:%gpx;lh:%g", {"A", 25.5, 1.5}, "font-family:A;size:25.5px;lh:1.5"},
      {"%d|%5.2f|%x|%%|%s", {42, 3.14159, 255, "s"}, "42| 3.14|ff|%|s"},
      {"%ld %lld %lu", {-1, 2, 3}, "-1 2 3"},
      {"%@ %@ %@ %@", {16.0, 0.1, 7, true}, "16 0.1 7 1"},
      {"%f", {Value(float(1.1f))}, "1.100000"},
      {"%d from real", {24.9}, "24 from real"},
  };
  // The format is streamed on failure so the failing row can be told apart.
  for (const auto& c : cases) EXPECT_EQ(stringWithFormat(c.format, c.args), c.expected) << c.format;
}

TEST(StringWithFormat, HostileFormatsNeverCrash) {
  struct Case {
    const char* format;
    std::vector<Value> args;
    const char* expected;
  } cases[] = {
      {"%@ and %@ and %d", {"one"}, "one and (null) and 0"},
      {"%d", {"text"}, "0"},
      {"%n%k%", {}, "%n%k%"},
      {"%99999999d", {1}, "%99999999d"},
      {"%.9999f", {1.0}, "%.9999f"},
      {"trailing %", {}, "trailing %"},
      {"%s", {Value()}, "(null)"},
  };
  for (const auto& c : cases) EXPECT_EQ(stringWithFormat(c.format, c.args), c.expected) << c.format;
}
