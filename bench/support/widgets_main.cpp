// Benchmark entry point for binaries that need Qt's widgets (the main
// window) without a display.
#include <QApplication>

#include "support/applicationmain.h"

int main(int argc, char** argv) { return quill::bench::RunWithApplication<QApplication>(argc, argv); }
