#include <gtest/gtest.h>

#include "tests/support/temp_home.h"

// Every test program runs with its own home, so no test ever touches the user's folders.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  testing_support::TempHome home;
  return RUN_ALL_TESTS();
}
