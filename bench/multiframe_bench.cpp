// Files of many frames read into an Images Palette (InsertFromFile, as the
// open command reads them): a GIF animation and a multi-page TIFF of
// one-pixel frames, 100 and 10,000 of them. Each frame is decoded and
// stored before the next, so the time should grow with the number of
// frames and no faster. Reported:
//   frames_per_s   frames read per second (the benchmark's own rate)
// Compare the rate at 10,000 frames with the rate at 100 of the same kind:
// reading in linear time keeps the ratio near 1 (the goal is at least 0.8).
//
// Run it with several repetitions (scripts/bench.sh does five) and read the
// medians.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"
#include "system/tempfile.h"

namespace quill {
namespace {

int WriteToFile(GifFileType* gif, const GifByteType* data, int count) {
  return static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(count), static_cast<FILE*>(gif->UserData)));
}

// An animation of `frames` one-pixel frames, alternating two colours.
void WriteGif(const std::string& path, int frames) {
  FILE* file = std::fopen(path.c_str(), "wb");
  int error = 0;
  GifFileType* gif = EGifOpen(file, WriteToFile, &error);
  GifColorType colours[2] = {{200, 30, 30}, {30, 30, 200}};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, 1, 1, 1, 0, map);
  for (int j = 0; j < frames; ++j) {
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 4, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    EGifPutImageDesc(gif, 0, 0, 1, 1, false, nullptr);
    GifPixelType pixel = static_cast<GifPixelType>(j & 1);
    EGifPutLine(gif, &pixel, 1);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  std::fclose(file);
}

// A TIFF of `pages` one-pixel RGB pages.
void WriteTiff(const std::string& path, int pages) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  for (int page = 0; page < pages; ++page) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 1);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, pages);
    const uint8_t pixel[3] = {static_cast<uint8_t>(page), 90, 160};
    TIFFWriteScanline(tiff, const_cast<uint8_t*>(pixel), 0, 0);
    TIFFWriteDirectory(tiff);
  }
  TIFFClose(tiff);
}

void ReadFrames(benchmark::State& state, const char* extension, void (*write)(const std::string&, int)) {
  const int frames = static_cast<int>(state.range(0));
  const std::string path = platform::TemporaryDirectory() + "/quill-frames-" + std::to_string(::getpid()) + extension;
  write(path, frames);
  for (auto _ : state) {
    TPxMultiView palette;
    palette.MultiIO().InsertFromFile(path);
    if (palette.EntryCount() != frames) state.SkipWithError("not every frame was read");
  }
  ::unlink(path.c_str());
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GifFrames(benchmark::State& state) { ReadFrames(state, ".gif", WriteGif); }
void BM_TiffPages(benchmark::State& state) { ReadFrames(state, ".tif", WriteTiff); }

BENCHMARK(BM_GifFrames)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_TiffPages)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
}  // namespace quill
