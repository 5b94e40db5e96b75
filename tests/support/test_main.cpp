#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/leak_suppressions.h"
#include "tests/support/temp_home.h"

extern "C" const char* __lsan_default_suppressions() { return TOMELET_LEAK_SUPPRESSIONS; }

// Every test program runs with its own home, so no test ever touches the user's folders.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Defaults for the folders the tests use; a value already in the environment wins.
  ::setenv("TOMELET_SOURCE_DIR", TOMELET_TEST_SOURCE_DIR, 0);
  ::setenv("TOMELET_FIXTURES", TOMELET_TEST_FIXTURES, 0);
  ::setenv("TOMELET_RESOURCES", TOMELET_TEST_RESOURCES, 0);
  ::setenv("TOMELET_VET_PROGRAM", TOMELET_TEST_VET_PROGRAM, 0);
  testing_support::TempHome home;
  return RUN_ALL_TESTS();
}
