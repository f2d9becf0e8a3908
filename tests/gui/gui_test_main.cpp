// One application object for all GUI tests of a process, created before any
// HighGUI call as in the tool itself.
#include <gtest/gtest.h>

#include "app/cveld_app.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  veld::CVELDApp app(argc, argv);
  return RUN_ALL_TESTS();
}
