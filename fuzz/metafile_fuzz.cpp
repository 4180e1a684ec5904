// Any bytes played as a Windows metafile and as an enhanced metafile. An
// input whose first byte is 'W' or 'E' gets a valid header of that format in
// front of the rest, so that the fuzzer spends its time on the records.
// Text is drawn, so the target runs a (display-less) Qt application.
#include <QGuiApplication>
#include <cstdlib>
#include <vector>

#include "decoder_fuzz.h"
#include "imageformats/metafile.h"

namespace {

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "metafile_fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

void Put(std::vector<uint8_t>& b, std::initializer_list<uint32_t> values, int bytes) {
  for (uint32_t v : values)
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnsureApplication();
  // Small pictures keep each run short; the player scales to fit them.
  quill::fuzz::LimitPixels();
  quill::SetMaxImagePixels(256 * 256);
  if (size > 0 && (data[0] == 'W' || data[0] == 'E')) {
    std::vector<uint8_t> file;
    if (data[0] == 'W') {
      // Placeable header: bounds 0, 0, 1440, 1440 at 1440 per inch; then
      // the metafile header with 16 object slots.
      Put(file, {0x9AC6CDD7u}, 4);
      Put(file, {0, 0, 0, 1440, 1440, 1440, 0, 0, 0}, 2);
      Put(file, {1, 9, 0x300, 0, 0, 16, 0, 0, 0}, 2);
    } else {
      // Header with a 1-inch frame on a 10-pixels-per-millimetre device.
      Put(file, {1, 88, 0, 0, 254, 254, 0, 0, 2540, 2540, 0x464D4520u, 0x10000, 0, 0, 16, 0, 0, 0, 2540, 2540, 254, 254},
          4);
    }
    file.insert(file.end(), data + 1, data + size);
    const quill::TPxReader reader = data[0] == 'W' ? quill::ReadWmf : quill::ReadEmf;
    return quill::fuzz::RunDecoder(reader, file.data(), file.size());
  }
  quill::fuzz::RunDecoder(quill::ReadWmf, data, size);
  return quill::fuzz::RunDecoder(quill::ReadEmf, data, size);
}
