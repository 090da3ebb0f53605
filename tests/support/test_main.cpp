#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  // Time texts are checked against a fixed zone.
  if (std::getenv("TZ") == nullptr) setenv("TZ", "Europe/Zurich", 1);
  tzset();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
