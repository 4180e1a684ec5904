#pragma once
// What the metafile fuzz targets share. An input whose first byte is the
// format's mark ('W' for a Windows metafile, 'E' for an enhanced one) gets a
// valid header of that format in front of the rest, so that the fuzzer
// spends its time on the records; any other input is played as it is. Text
// is drawn, so the targets run a (display-less) Qt application.
#include <QGuiApplication>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "decoder_fuzz.h"
#include "imageformats/metafile.h"

namespace quill::fuzz {

inline void EnsureApplication() {
  static int argc = 1;
  static char name[] = "metafile_fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

inline void Put(std::vector<uint8_t>& b, std::initializer_list<uint32_t> values, int bytes) {
  for (uint32_t v : values)
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Placeable header: bounds 0, 0, 1440, 1440 at 1440 per inch; then the
// metafile header with 16 object slots.
inline void PutWmfHeader(std::vector<uint8_t>& file) {
  Put(file, {0x9AC6CDD7u}, 4);
  Put(file, {0, 0, 0, 1440, 1440, 1440, 0, 0, 0}, 2);
  Put(file, {1, 9, 0x300, 0, 0, 16, 0, 0, 0}, 2);
}

// Header with a 1-inch frame on a 10-pixels-per-millimetre device.
inline void PutEmfHeader(std::vector<uint8_t>& file) {
  Put(file, {1, 88, 0, 0, 254, 254, 0, 0, 2540, 2540, 0x464D4520u, 0x10000, 0, 0, 16, 0, 0, 0, 2540, 2540, 254, 254}, 4);
}

// Plays the input with `reader`, behind the header `putHeader` writes when
// it starts with `mark`.
inline int RunMetafile(TPxReader reader, char mark, void (*putHeader)(std::vector<uint8_t>&), const uint8_t* data,
                       size_t size) {
  EnsureApplication();
  // Small pictures keep each run short; the player scales to fit them.
  LimitPixels();
  SetMaxImagePixels(256 * 256);
  if (size > 0 && data[0] == static_cast<uint8_t>(mark)) {
    std::vector<uint8_t> file;
    putHeader(file);
    file.insert(file.end(), data + 1, data + size);
    return RunDecoder(reader, file.data(), file.size());
  }
  return RunDecoder(reader, data, size);
}

}  // namespace quill::fuzz
