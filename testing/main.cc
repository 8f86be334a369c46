// main of every C++ test binary: one embedded runtime for the whole process, started the way
// the tool starts it, with pypdf loaded.
#include <gtest/gtest.h>

#include "app/runtime.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  auto runtime = app::start_runtime(argc, argv);
  app::load_modules();
  return RUN_ALL_TESTS();
}
