// Test entry point for binaries that build widgets: the program's own
// application object, so tests see the same error handling as the program.
#include <gtest/gtest.h>

#include "sanitizeroptions.h"

#include "platform/widgets/application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  quill::TQuillApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
