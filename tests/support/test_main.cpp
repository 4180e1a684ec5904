// Test entry point for binaries that need Qt's GUI services (fonts, painting)
// but no widgets.
#include <gtest/gtest.h>

#include "sanitizeroptions.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
