// Test entry point for binaries that build widgets: the program's own
// application object, so tests see the same error handling as the program.
#include <gtest/gtest.h>

#include <QStandardPaths>

#include "sanitizeroptions.h"

#include "platform/widgets/application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  quill::TQuillApplication app(argc, argv);
  // The user's own folders stay out of reach: a window that kept its work
  // in the default place would keep it under the test folders instead.
  QStandardPaths::setTestModeEnabled(true);
  return RUN_ALL_TESTS();
}
