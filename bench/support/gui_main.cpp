// Benchmark entry point for binaries that need Qt's GUI services (fonts,
// text drawing) without a display.
#include <QGuiApplication>

#include "support/applicationmain.h"

int main(int argc, char** argv) { return quill::bench::RunWithApplication<QGuiApplication>(argc, argv); }
