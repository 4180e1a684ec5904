/*
 * Builds test images in memory as byte vectors, for tests that read them back. JPEG, PNG, TIFF,
 * GIF and JPEG 2000 go through their reference libraries; BMP, PCX, DCX, Targa, PNM, WBMP, icons
 * and PSD are assembled by hand. Pixel values mostly come from Pattern, so a decoded pixel can be
 * checked against Pattern(x, y); the rest are checkerboards or small index formulas. Library
 * encoders write through callbacks into a Bytes buffer, or into MemoryTiff or OpjOut, which keep a
 * position for formats that seek back. Nothing reaches disk until WriteFile. Hand-made headers use
 * the little-endian Put16/Put32 or the big-endian PutBe16/PutBe32.
 */
#include "imagefixtures.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <gif_lib.h>
#include <openjpeg.h>
#include <png.h>
#include <tiffio.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace quill::fixtures {

namespace {
// Keeps the low 16 bits, low byte first; higher bits are dropped.
void Put16(Bytes& b, int v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// Four bytes, least significant first: 0x12345678 gives 78 56 34 12.
void Put32(Bytes& b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
// Big-endian forms, most significant byte first, used by the PSD header.
void PutBe16(Bytes& b, int v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void PutBe32(Bytes& b, uint32_t v) {
  for (int k = 3; k >= 0; --k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
}  // namespace

// Each channel wraps modulo 256 through its cast. For example, (1, 2) gives r = 37 + 22 = 59, g =
// 13 + 58 + 5 = 76 and b = 7 + 6 + 50 = 63. Neighbouring pixels differ in every channel, so a
// shifted pixel shows.
TRGB Pattern(int x, int y) {
  return TRGB{static_cast<uint8_t>(x * 37 + y * 11), static_cast<uint8_t>(x * 13 + y * 29 + 5),
              static_cast<uint8_t>(x * 7 + y * 3 + 50)};
}

// Truncates any existing file; a failed open or write is not reported.
void WriteFile(const std::string& name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// --- JPEG ---------------------------------------------------------------------

Bytes CompressJpeg(int width, int height, const JpegSettings& settings,
                   const std::function<void(int y, uint8_t* row)>& fill) {
  // Four components select CMYK input and a CMYK file; any other count is treated as RGB input.
  const bool cmyk = settings.components == 4;
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // The library allocates the output buffer; it is copied into Bytes and freed at the end.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = settings.components;
  info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  // jpeg_set_defaults derives the component setup from in_color_space, so it must follow that
  // assignment. jpeg_set_colorspace then forces CMYK output.
  jpeg_set_defaults(&info);
  if (cmyk) jpeg_set_colorspace(&info, JCS_CMYK);
  jpeg_set_quality(&info, settings.quality, TRUE);
  // Setting every component's sampling factors to 1 turns off the chroma subsampling the defaults
  // apply.
  if (settings.fullChroma)
    for (int c = 0; c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  if (settings.progressive) jpeg_simple_progression(&info);
  // The density fields are 8 and 16 bits wide, so larger values are cut off by the casts.
  info.density_unit = static_cast<UINT8>(settings.densityUnit);
  info.X_density = static_cast<UINT16>(settings.dpiX);
  info.Y_density = static_cast<UINT16>(settings.dpiY);
  jpeg_start_compress(&info, TRUE);
  // Markers must come after jpeg_start_compress and before the first scanline, which is why EXIF
  // (as APP1) and the ICC profile are written here.
  if (!settings.exif.empty())
    jpeg_write_marker(&info, JPEG_APP0 + 1, settings.exif.data(), static_cast<unsigned int>(settings.exif.size()));
  if (!settings.icc.empty())
    jpeg_write_icc_profile(&info, settings.icc.data(), static_cast<unsigned int>(settings.icc.size()));
  // A single row buffer is refilled by fill for each scanline.
  std::vector<uint8_t> row(static_cast<size_t>(width) * settings.components);
  for (int y = 0; y < height; ++y) {
    fill(y, row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes bytes(out, out + size);
  free(out);
  return bytes;
}

Bytes Jpeg(int width, int height, const PixelFn& pixel, int densityUnit, int density) {
  JpegSettings settings;
  settings.densityUnit = densityUnit;
  settings.dpiX = settings.dpiY = density;
  // Interleaves pixel(x, y) as r, g, b for each pixel, the order JCS_RGB input expects.
  return CompressJpeg(width, height, settings, [&](int y, uint8_t* row) {
    for (int x = 0; x < width; ++x) {
      const TRGB c = pixel(x, y);
      row[3 * x] = c.r, row[3 * x + 1] = c.g, row[3 * x + 2] = c.b;
    }
  });
}

Bytes CmykJpeg(int width, int height, const std::function<void(int x, int y, uint8_t* cmyk)>& sample) {
  JpegSettings settings;
  settings.components = 4;
  // The sampler writes four bytes per pixel straight into the row.
  return CompressJpeg(width, height, settings, [&](int y, uint8_t* row) {
    for (int x = 0; x < width; ++x) sample(x, y, row + 4 * x);
  });
}

// --- PNG ----------------------------------------------------------------------

namespace {
void PngWrite(png_structp png, png_bytep data, size_t size) {
  // libpng hands encoded bytes here; the io pointer is the output vector given to
  // png_set_write_fn.
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
// Output to memory needs no flushing.
void PngFlush(png_structp) {}

Bytes EncodePng(int width, int height, int colorType, int depth, bool interlaced,
                const std::function<void(png_structp, png_infop)>& extra,
                const std::function<void(int y, std::vector<uint8_t>& row)>& fill) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth, colorType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // extra runs between IHDR and png_write_info, so chunks it sets, such as PLTE and tRNS, go out
  // before the image data.
  if (extra) extra(png, info);
  png_write_info(png, info);
  // Every row is held until png_write_image, which Adam7 interlacing needs because each pass reads
  // all rows. Rows start zeroed, which the 1-bit path relies on since it only sets bits.
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height), std::vector<uint8_t>(png_get_rowbytes(png, info)));
  std::vector<png_bytep> pointers;
  for (int y = 0; y < height; ++y) {
    fill(y, rows[static_cast<size_t>(y)]);
    pointers.push_back(rows[static_cast<size_t>(y)].data());
  }
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}
}  // namespace

Bytes Png(int width, int height, int colorType, int depth, bool interlaced) {
  // Grey gives 1 channel, RGB gives 3, and any other type is filled as 4 (RGB plus alpha).
  const int channels = colorType == PNG_COLOR_TYPE_GRAY ? 1 : colorType == PNG_COLOR_TYPE_RGB ? 3 : 4;
  return EncodePng(width, height, colorType, depth, interlaced, nullptr, [&](int y, std::vector<uint8_t>& row) {
    for (int x = 0; x < width; ++x) {
      const TRGB c = Pattern(x, y);
      // The fourth value is the alpha, x × 16 wrapped: 0, 16, … 240, repeating every 16 pixels.
      const int values[4] = {c.r, c.g, c.b, (x * 16) & 255};
      // At depth 1 only a checkerboard is set, with the leftmost pixel in the high bit; the
      // channel values are ignored.
      if (depth == 1) {
        if ((x + y) & 1) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        continue;
      }
      for (int k = 0; k < channels; ++k) {
        // PNG stores 16-bit samples big-endian, so the pattern value becomes the high byte and
        // 0x5A the low byte: each sample is value × 256 + 0x5A.
        if (depth == 16) {
          row[2 * (channels * x + k)] = static_cast<uint8_t>(values[k]);
          row[2 * (channels * x + k) + 1] = 0x5A;
        } else {
          row[channels * x + k] = static_cast<uint8_t>(values[k]);
        }
      }
    }
  });
}

// Palette indices cycle 0, 1, 2 along diagonals. tRNS gives only entry 0 an alpha, of 0, so the
// black pixels are fully transparent and entries 1 and 2 stay opaque.
Bytes PalettePngWithTransparency(int width, int height) {
  return EncodePng(
      width, height, PNG_COLOR_TYPE_PALETTE, 8, false,
      [](png_structp png, png_infop info) {
        png_color palette[3] = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}};
        png_set_PLTE(png, info, palette, 3);
        png_byte trans[1] = {0};
        png_set_tRNS(png, info, trans, 1, nullptr);
      },
      [&](int y, std::vector<uint8_t>& row) {
        for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>((x + y) % 3);
      });
}

// --- TIFF ---------------------------------------------------------------------

namespace {
// A growable in-memory file. libtiff seeks back to patch offsets while writing, so a buffer that
// only appends would not do.
struct MemoryTiff {
  Bytes data;
  toff_t position = 0;
};
tmsize_t TRead(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<MemoryTiff*>(h);
  // Reads are clamped to what remains, so a position at or past the end reads 0 bytes.
  const tmsize_t left = static_cast<tmsize_t>(m->data.size()) - static_cast<tmsize_t>(m->position);
  n = std::max<tmsize_t>(0, std::min(n, left));
  std::memcpy(buf, m->data.data() + m->position, static_cast<size_t>(n));
  m->position += static_cast<toff_t>(n);
  return n;
}
tmsize_t TWrite(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<MemoryTiff*>(h);
  // Writing past the end grows the vector, filling with zeros any gap left by an earlier seek.
  if (m->position + static_cast<toff_t>(n) > m->data.size()) m->data.resize(m->position + static_cast<toff_t>(n));
  std::memcpy(m->data.data() + m->position, buf, static_cast<size_t>(n));
  m->position += static_cast<toff_t>(n);
  return n;
}
// The position is set without bounds checks; the next write grows the data up to it.
toff_t TSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemoryTiff*>(h);
  if (whence == SEEK_SET) m->position = off;
  if (whence == SEEK_CUR) m->position += off;
  if (whence == SEEK_END) m->position = m->data.size() + off;
  return m->position;
}
int TClose(thandle_t) { return 0; }
toff_t TSize(thandle_t h) { return static_cast<MemoryTiff*>(h)->data.size(); }
// Returning 0 declines memory mapping, so libtiff falls back to the read callback.
int TMap(thandle_t, void**, toff_t*) { return 0; }
void TUnmap(thandle_t, void*, toff_t) {}

TIFF* OpenMemoryTiff(MemoryTiff& m) {
  // Opens for writing. m must outlive the handle, because every callback points into it.
  return TIFFClientOpen("mem", "w", &m, TRead, TWrite, TSeek, TClose, TSize, TMap, TUnmap);
}
}  // namespace

// Writes one directory per page, each a single-strip grey image. 1-bit pages are a checkerboard;
// deeper pages are a flat grey of 40 × (page + 1), that is 40, 80, 120 …, and the value wraps from
// the seventh page on, since 280 exceeds 255.
Bytes Tiff(int width, int height, int pages, int bits, float resolution) {
  MemoryTiff m;
  TIFF* tif = OpenMemoryTiff(m);
  for (int p = 0; p < pages; ++p) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    // CCITT Group 4 takes only 1-bit data, so deeper pages use LZW.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, bits == 1 ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
    if (resolution > 0) {
      TIFFSetField(tif, TIFFTAG_XRESOLUTION, resolution);
      TIFFSetField(tif, TIFFTAG_YRESOLUTION, resolution);
      TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    // PAGENUMBER takes two values: this page, counted from 0, and the total.
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, p, pages);
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (bits == 1) {
          // The row buffer is reused across rows, so the 1-bit branch clears bits as well as
          // setting them, leaving no bits from the row before.
          if ((x + y) & 1) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
          else row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
        } else {
          row[x] = static_cast<uint8_t>(40 * (p + 1));
        }
      }
      TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
    }
    // Each TIFFWriteDirectory ends a page; the fields set next begin a new directory.
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
  return m.data;
}

Bytes TiffSamples(int width, int height, const TiffLayout& layout,
                  const std::function<uint16_t(int x, int y, int sample)>& sample) {
  MemoryTiff m;
  TIFF* tif = OpenMemoryTiff(m);
  // The sample count is the colour samples plus the extra samples, such as alpha, listed in
  // layout.extra. Planar layouts write all rows of one sample before the next; contiguous layouts
  // interleave every sample of a pixel within one row.
  const int samples = layout.samples + static_cast<int>(layout.extra.size());
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout.photometric);
  // Separated data is marked as CMYK ink, so its four colour samples are read as inks.
  if (layout.photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
  if (!layout.extra.empty())
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(layout.extra.size()), layout.extra.data());
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, layout.planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, layout.rowsPerStrip);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, layout.compression);
  std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
  const auto put = [&](size_t index, uint16_t value) {
    // Depths other than 16 keep only the low byte of the value, so sample functions for 8-bit
    // layouts should return 0 to 255.
    if (layout.bits == 16)
      std::memcpy(row.data() + 2 * index, &value, 2);  // in the machine's order, as the library takes it
    else
      row[index] = static_cast<uint8_t>(value);
  };
  for (int plane = 0; plane < (layout.planes ? samples : 1); ++plane)
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (layout.planes) {
          put(static_cast<size_t>(x), sample(x, y, plane));
        } else {
          for (int k = 0; k < samples; ++k) put(static_cast<size_t>(x) * samples + k, sample(x, y, k));
        }
      }
      // The last argument names the plane a row belongs to; contiguous layouts always pass 0.
      TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), static_cast<uint16_t>(plane));
    }
  TIFFWriteDirectory(tif);
  TIFFClose(tif);
  return m.data;
}

// A minimal raw camera file: one uncompressed 16-bit sample per pixel under a 2 × 2 colour filter
// pattern. Values are 8000 + 100 × ((x + y) mod 7), so they run from 8000 to 8600.
Bytes Dng(int width, int height) {
  MemoryTiff m;
  TIFF* tif = OpenMemoryTiff(m);
  static const uint8_t version[4] = {1, 4, 0, 0};
  // The repeat is 2 × 2, so the pattern lists four entries, row by row.
  static const uint16_t dims[2] = {2, 2};
  static const uint8_t pattern[4] = {0, 1, 1, 2};
  TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CFA);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_MAKE, "Quillmere");
  TIFFSetField(tif, TIFFTAG_MODEL, "Test");
  TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
  TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Quillmere Test");
  TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, dims);
  TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, pattern);
  std::vector<uint16_t> row(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) row[static_cast<size_t>(x)] = static_cast<uint16_t>(8000 + 100 * ((x + y) % 7));
    TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
  }
  TIFFWriteDirectory(tif);
  TIFFClose(tif);
  return m.data;
}

// --- GIF ----------------------------------------------------------------------

TRGB GifColor(int index) {
  static const TRGB colors[8] = {{0, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255},
                                 {0, 0, 0}, {0, 0, 0},   {0, 0, 0}};
  // Only the low three bits of the index count, so 9 gives entry 1; entries 5 to 7 repeat black.
  return colors[index & 7];
}

namespace {
int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
  // giflib hands encoded bytes here; UserData is the Bytes passed to EGifOpen.
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}
}  // namespace

// Writes a GIF89 stream with one global colour map of eight GifColor entries. Each frame gets a
// graphics control extension (disposal, delay, transparent index) ahead of its image descriptor,
// with no local map.
Bytes Gif(int screenWidth, int screenHeight, int background, const std::vector<GifFrame>& frames) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  GifColorType colors[8];
  for (int i = 0; i < 8; ++i) {
    const TRGB c = GifColor(i);
    colors[i] = GifColorType{c.r, c.g, c.b};
  }
  ColorMapObject* map = GifMakeMapObject(8, colors);
  // The graphics control extensions written per frame belong to GIF89, so the version is raised
  // here.
  EGifSetGifVersion(gif, true);
  // A colour resolution of 3 bits matches the eight-entry map.
  EGifPutScreenDesc(gif, screenWidth, screenHeight, 3, background, map);
  for (const GifFrame& f : frames) {
    // A negative transparent index means none, as the row fill below also assumes.
    GraphicsControlBlock gcb{f.disposal, false, f.delay, f.transparent};
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(f.width));
    const auto putRow = [&](int y) {
      // Interlaced frames vary the colour by row, (fill + y) mod 5, so a reader that puts the
      // passes in the wrong order shows wrong rows. Plain frames are a single colour.
      const int fill = f.interlaced ? (f.fill + y) % 5 : f.fill;
      for (int x = 0; x < f.width; ++x)
        line[static_cast<size_t>(x)] = static_cast<GifPixelType>(f.transparent >= 0 && x == 0 ? f.transparent : fill);
      EGifPutLine(gif, line.data(), f.width);
    };
    if (f.interlaced) {
      // Rows must be given in pass order: 0, 8, 16 …, then 4, 12 …, then 2, 6, 10 …, then the odd
      // rows. putRow still takes the real y, so each row's colour follows its position in the
      // image.
      static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < f.height; y += kStep[pass]) putRow(y);
    } else {
      for (int y = 0; y < f.height; ++y) putRow(y);
    }
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// --- JPEG 2000 ------------------------------------------------------------------

namespace {
// The same seekable in-memory scheme as MemoryTiff, here for OpenJPEG's stream.
struct OpjOut {
  Bytes data;
  size_t position = 0;
};
OPJ_SIZE_T OpjWrite(void* buf, OPJ_SIZE_T n, void* user) {
  auto* o = static_cast<OpjOut*>(user);
  if (o->position + n > o->data.size()) o->data.resize(o->position + n);
  std::memcpy(o->data.data() + o->position, buf, n);
  o->position += n;
  return n;
}
OPJ_OFF_T OpjSkip(OPJ_OFF_T n, void* user) {
  auto* o = static_cast<OpjOut*>(user);
  // Skipping past the end grows the buffer with zeros, as a seek does.
  o->position += static_cast<size_t>(n);
  if (o->position > o->data.size()) o->data.resize(o->position);
  return n;
}
OPJ_BOOL OpjSeek(OPJ_OFF_T n, void* user) {
  auto* o = static_cast<OpjOut*>(user);
  o->position = static_cast<size_t>(n);
  if (o->position > o->data.size()) o->data.resize(o->position);
  return OPJ_TRUE;
}
}  // namespace

// Encodes the Pattern image as a JP2 file, with its box wrapper, or as a bare J2K codestream,
// depending on jp2File.
Bytes Jpeg2000(int width, int height, bool jp2File) {
  opj_image_cmptparm_t parms[3]{};
  for (auto& p : parms) {
    p.dx = p.dy = 1;
    p.w = static_cast<OPJ_UINT32>(width);
    p.h = static_cast<OPJ_UINT32>(height);
    p.prec = 8;
  }
  opj_image_t* image = opj_image_create(3, parms, OPJ_CLRSPC_SRGB);
  // With the image origin left at 0, these ends make the image area width × height.
  image->x1 = static_cast<OPJ_UINT32>(width);
  image->y1 = static_cast<OPJ_UINT32>(height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const TRGB c = Pattern(x, y);
      // Each component's data holds one int per sample, rows of width following one another.
      const size_t i = static_cast<size_t>(y) * width + x;
      image->comps[0].data[i] = c.r;
      image->comps[1].data[i] = c.g;
      image->comps[2].data[i] = c.b;
    }
  opj_cparameters_t params;
  opj_set_default_encoder_parameters(&params);
  params.tcp_numlayers = 1;
  // Allocation is by rate for the single layer, and a rate of 0 sets no target.
  params.cp_disto_alloc = 1;
  params.tcp_rates[0] = 0;  // lossless
  // Two resolution levels mean a single wavelet decomposition, which keeps very small test images
  // encodable.
  params.numresolution = 2;
  opj_codec_t* codec = opj_create_compress(jp2File ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_setup_encoder(codec, &params, image);
  OpjOut out;
  // An output stream (OPJ_FALSE) with a 64 KiB buffer.
  opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_FALSE);
  opj_stream_set_user_data(stream, &out, nullptr);
  opj_stream_set_write_function(stream, OpjWrite);
  opj_stream_set_skip_function(stream, OpjSkip);
  opj_stream_set_seek_function(stream, OpjSeek);
  // Start, encode and end must run in this order; any step that fails throws.
  if (!opj_start_compress(codec, image, stream) || !opj_encode(codec, stream) || !opj_end_compress(codec, stream))
    throw std::runtime_error("JPEG 2000 encoding failed");
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  return out.data;
}

// --- our own formats -------------------------------------------------------------

Bytes Bmp(int width, int height, int bits, bool rle, bool topDown) {
  // Palette: entry i is (r = i, g = 255 - i, b = 3i); for 1 bit black, white.
  const int colours = bits <= 8 ? 1 << bits : 0;
  Bytes pixels;
  // The padded row length used for uncompressed rows.
  const size_t stride = RowStride(width, bits);
  // The palette index is (x + 2y) mod colours, so it always fits the palette. Without a palette
  // the divisor is 1 and the index is unused by the 24- and 32-bit paths.
  auto index = [&](int x, int y) { return (x + 2 * y) % (colours ? colours : 1); };
  if (rle) {
    for (int i = 0; i < height; ++i) {
      // RLE rows go bottom-up. Each row needs at least 3 pixels for its opening literal run.
      const int y = height - 1 - i;
      // One literal run of the first 3 pixels, then encoded runs of one each.
      pixels.push_back(0), pixels.push_back(3);
      for (int x = 0; x < 3; ++x) pixels.push_back(static_cast<uint8_t>(index(x, y)));
      pixels.push_back(0);  // pad the literal run to 16 bits
      for (int x = 3; x < width; ++x) pixels.push_back(1), pixels.push_back(static_cast<uint8_t>(index(x, y)));
      // 0, 0 ends a line, and 0, 1 at the end closes the bitmap.
      pixels.push_back(0), pixels.push_back(0);
    }
    pixels.push_back(0), pixels.push_back(1);
  } else {
    for (int i = 0; i < height; ++i) {
      // A negative height in the header marks top-down rows, so topDown sets the row order both
      // here and in the header.
      const int y = topDown ? i : height - 1 - i;
      Bytes row(stride, 0);
      for (int x = 0; x < width; ++x) {
        if (bits == 1) {
          if (index(x, y)) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        } else if (bits == 4) {
          // At 4 bits, even x goes in the high nibble and odd x in the low one.
          row[x >> 1] |= static_cast<uint8_t>(x & 1 ? index(x, y) : index(x, y) << 4);
        } else if (bits == 8) {
          row[x] = static_cast<uint8_t>(index(x, y));
        } else if (bits == 24) {
          const TRGB c = Pattern(x, y);
          // Copies the TRGB's three bytes in the order they are stored.
          std::memcpy(&row[3 * x], &c, 3);
        } else {  // 32 with alpha mask
          const TRGB c = Pattern(x, y);
          // Bytes run blue, green, red, then alpha = x × 16, wrapped.
          row[4 * x] = c.b, row[4 * x + 1] = c.g, row[4 * x + 2] = c.r, row[4 * x + 3] = static_cast<uint8_t>(x * 16);
        }
      }
      pixels.insert(pixels.end(), row.begin(), row.end());
    }
  }
  // The 56-byte header is the 40-byte one plus the four 32-bit masks written below.
  const uint32_t infoSize = bits == 32 ? 56 : 40;
  // Pixel data starts after the 14-byte file header, the info header and 4 bytes per palette
  // entry; for 8 bits that is 14 + 40 + 1024 = 1078.
  const uint32_t offset = 14 + infoSize + 4 * colours;
  Bytes b = {'B', 'M'};
  Put32(b, offset + static_cast<uint32_t>(pixels.size()));
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, infoSize);
  Put32(b, static_cast<uint32_t>(width));
  Put32(b, static_cast<uint32_t>(topDown ? -height : height));
  Put16(b, 1);
  Put16(b, bits);
  // The compression field is 1 for 8-bit RLE, 3 for bit-field masks and 0 for none.
  Put32(b, rle ? 1 : bits == 32 ? 3 : 0);
  Put32(b, static_cast<uint32_t>(pixels.size()));
  Put32(b, 3780), Put32(b, 3780);  // 96 dpi
  Put32(b, 0), Put32(b, 0);
  // The masks give red, green, blue and alpha, matching each pixel's b, g, r, a bytes when read as
  // a little-endian 32-bit word.
  if (bits == 32) Put32(b, 0xFF0000), Put32(b, 0xFF00), Put32(b, 0xFF), Put32(b, 0xFF000000u);
  for (int i = 0; i < colours; ++i) {
    // The 1-bit palette is black then white. Larger ones follow the ramp, each entry in blue,
    // green, red, reserved order.
    if (bits == 1) {
      const uint8_t v = i ? 255 : 0;
      b.push_back(v), b.push_back(v), b.push_back(v), b.push_back(0);
    } else {
      b.push_back(static_cast<uint8_t>(3 * i)), b.push_back(static_cast<uint8_t>(255 - i)),
          b.push_back(static_cast<uint8_t>(i)), b.push_back(0);
    }
  }
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

Bytes Pcx(int width, int height, int bits, int planes) {
  // Bytes per line per plane, rounded up to an even count. Width 10 at 1 bit gives (10 + 15) / 16
  // × 2 = 2; width 33 at 8 bits gives 34.
  const int bytesPerLine = ((width * bits + 15) / 16) * 2;
  Bytes b(128, 0);
  b[0] = 10, b[1] = 5, b[2] = 1, b[3] = static_cast<uint8_t>(bits);
  // The header stores the last column and row index (width − 1, height − 1), low byte first.
  b[8] = static_cast<uint8_t>(width - 1), b[9] = static_cast<uint8_t>((width - 1) >> 8);
  b[10] = static_cast<uint8_t>(height - 1), b[11] = static_cast<uint8_t>((height - 1) >> 8);
  b[12] = 150, b[14] = 150;
  b[65] = static_cast<uint8_t>(planes);
  b[66] = static_cast<uint8_t>(bytesPerLine), b[67] = static_cast<uint8_t>(bytesPerLine >> 8);
  b[68] = 1;
  for (int y = 0; y < height; ++y) {
    // Each row holds one line per plane in turn, and each line is run-length coded on its own, so
    // no run crosses a plane or a row.
    for (int p = 0; p < planes; ++p) {
      Bytes line(static_cast<size_t>(bytesPerLine), 0);
      for (int x = 0; x < width; ++x) {
        if (bits == 1) {
          if ((x + y) & 1) line[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        } else if (planes == 3) {
          const TRGB c = Pattern(x, y);
          line[x] = p == 0 ? c.r : p == 1 ? c.g : c.b;
        } else {
          line[x] = static_cast<uint8_t>((x + 2 * y) % 256);
        }
      }
      // Run-length code the line: runs of equal bytes, and bytes of 0xC0 and
      // above always as a run.
      for (size_t i = 0; i < line.size();) {
        size_t n = 1;
        while (i + n < line.size() && line[i + n] == line[i] && n < 63) ++n;
        // A lone byte below 0xC0 is written bare; any other byte needs a count byte ahead of it,
        // or it would be read as a count. A single 0xC5 becomes 0xC1 0xC5.
        if (n > 1 || line[i] >= 0xC0) b.push_back(static_cast<uint8_t>(0xC0 | n));
        b.push_back(line[i]);
        i += n;
      }
    }
  }
  if (bits == 8 && planes == 1) {
    // The 256-entry palette follows the pixel data, after a marker byte.
    b.push_back(12);
    for (int i = 0; i < 256; ++i)
      b.push_back(static_cast<uint8_t>(i)), b.push_back(static_cast<uint8_t>(255 - i)), b.push_back(static_cast<uint8_t>(3 * i));
  }
  return b;
}

Bytes Dcx(const std::vector<Bytes>& pages) {
  Bytes b;
  // A 4-byte identifier, then one offset per page, then a 0 ending the table, then the pages in
  // order.
  Put32(b, 987654321u);
  // The first page starts after the identifier and pages + 1 table entries; with two pages that is
  // 4 + 12 = 16.
  uint32_t offset = 4 + 4 * static_cast<uint32_t>(pages.size() + 1);
  for (const Bytes& p : pages) Put32(b, offset), offset += static_cast<uint32_t>(p.size());
  Put32(b, 0);
  for (const Bytes& p : pages) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// An 18-byte header with no ID field or colour map: width and height little-endian at 12 and 14,
// and depth at 16. Pixels are stored b, g, r (and, at 32 bits, alpha = x × 16), with rows written
// bottom-up.
Bytes Targa(int width, int height, bool rle, int depth) {
  Bytes b(18, 0);
  b[2] = rle ? 10 : 2;
  b[12] = static_cast<uint8_t>(width), b[13] = static_cast<uint8_t>(width >> 8);
  b[14] = static_cast<uint8_t>(height), b[15] = static_cast<uint8_t>(height >> 8);
  b[16] = static_cast<uint8_t>(depth);
  b[17] = depth == 32 ? 8 : 0;  // bottom-up rows
  // 3 bytes per pixel at depth 24 and 4 at 32; only that many bytes of px are written.
  const int bytes = depth / 8;
  for (int i = 0; i < height; ++i) {
    const int y = height - 1 - i;
    for (int x = 0; x < width;) {
      const TRGB c = Pattern(x, y);
      const uint8_t px[4] = {c.b, c.g, c.r, static_cast<uint8_t>(x * 16)};
      if (rle && x + 1 < width) {
        // A raw packet of one pixel, then a run packet of the next pixel twice
        // at most, so rows mix both kinds.
        b.push_back(0);
        b.insert(b.end(), px, px + bytes);
        ++x;
        continue;
      }
      // In the RLE variant every pixel is preceded by a packet byte of 0, so each packet is raw
      // and one pixel long.
      if (rle) b.push_back(0);
      b.insert(b.end(), px, px + bytes);
      ++x;
    }
  }
  return b;
}

// Kinds 1 to 3 are text and 4 to 6 binary. The header carries a comment line, so readers must skip
// comments, and the bitmap kinds 1 and 4 have no maximum-value line.
Bytes Pnm(int kind, int width, int height) {
  std::string header = "P" + std::to_string(kind) + "\n# a comment\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  if (kind != 1 && kind != 4) header += "255\n";
  Bytes b(header.begin(), header.end());
  for (int y = 0; y < height; ++y) {
    // Used only by kind 4: 8 pixels per byte, high bit first, each row padded to a whole byte.
    Bytes packed((static_cast<size_t>(width) + 7) / 8, 0);
    for (int x = 0; x < width; ++x) {
      const TRGB c = Pattern(x, y);
      const bool black = (x + y) & 1;
      std::string text;
      switch (kind) {
        case 1: text = black ? "1 " : "0 "; break;
        // The grey kinds use Pattern's red channel. In the bitmap kinds, black pixels are those
        // where x + y is odd.
        case 2: text = std::to_string(c.r) + " "; break;
        case 3: text = std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + "\n"; break;
        case 4: if (black) packed[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7)); break;
        case 5: b.push_back(c.r); break;
        case 6: b.push_back(c.r), b.push_back(c.g), b.push_back(c.b); break;
      }
      // text stays empty for the binary kinds, so this appends nothing for them.
      b.insert(b.end(), text.begin(), text.end());
    }
    if (kind == 4) b.insert(b.end(), packed.begin(), packed.end());
  }
  return b;
}

// Two zero header bytes, then width and height as multi-byte integers, then 1-bit rows padded to
// whole bytes.
Bytes Wbmp(int width, int height) {
  Bytes b = {0, 0};
  // Values of 128 or more take a leading byte with the high bit set, holding the bits from 7 up.
  // For example, 200 becomes 0x81 0x48.
  auto multi = [&](int v) {
    if (v >= 128) b.push_back(static_cast<uint8_t>(0x80 | (v >> 7)));
    b.push_back(static_cast<uint8_t>(v & 0x7F));
  };
  multi(width);
  multi(height);
  for (int y = 0; y < height; ++y) {
    Bytes row((static_cast<size_t>(width) + 7) / 8, 0);
    for (int x = 0; x < width; ++x)
      if ((x + y) & 1) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

// kind goes in the type field. Each image is a 40-byte info header whose height is doubled for the
// colour rows plus the mask, then 32-bit b, g, r, a rows bottom-up, then an all-zero 1-bit AND
// mask. The left half of each image is opaque (alpha 255) and the right half transparent.
Bytes Icon(const std::vector<int>& sizes, int kind) {
  Bytes b;
  Put16(b, 0), Put16(b, kind), Put16(b, static_cast<int>(sizes.size()));
  std::vector<Bytes> images;
  for (int s : sizes) {
    Bytes img;
    Put32(img, 40), Put32(img, static_cast<uint32_t>(s)), Put32(img, static_cast<uint32_t>(2 * s));
    Put16(img, 1), Put16(img, 32), Put32(img, 0), Put32(img, 0), Put32(img, 0), Put32(img, 0), Put32(img, 0), Put32(img, 0);
    for (int i = 0; i < s; ++i) {
      const int y = s - 1 - i;
      for (int x = 0; x < s; ++x) {
        const TRGB c = Pattern(x, y);
        img.push_back(c.b), img.push_back(c.g), img.push_back(c.r), img.push_back(x < s / 2 ? 255 : 0);
      }
    }
    img.insert(img.end(), RowStride(s, 1) * static_cast<size_t>(s), 0);  // AND mask
    images.push_back(img);
  }
  // Image data starts after the 6-byte header and one 16-byte directory entry per image.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    // Width and height are single bytes, so a size of 256 is stored as 0, which the icon format
    // reads as 256.
    b.push_back(static_cast<uint8_t>(sizes[i])), b.push_back(static_cast<uint8_t>(sizes[i]));
    b.push_back(0), b.push_back(0);
    Put16(b, 1), Put16(b, 32);
    Put32(b, static_cast<uint32_t>(images[i].size())), Put32(b, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const Bytes& img : images) b.insert(b.end(), img.begin(), img.end());
  return b;
}

// A header, then empty mode-data, resource and layer sections, then 8-bit RGB stored as planes:
// all red rows, then green, then blue.
Bytes Psd(int width, int height, bool rle) {
  Bytes b = {'8', 'B', 'P', 'S'};
  PutBe16(b, 1);
  // Six reserved zero bytes follow the version.
  b.insert(b.end(), 6, 0);
  PutBe16(b, 3);
  PutBe32(b, static_cast<uint32_t>(height)), PutBe32(b, static_cast<uint32_t>(width));
  PutBe16(b, 8), PutBe16(b, 3);
  PutBe32(b, 0), PutBe32(b, 0), PutBe32(b, 0);  // mode data, resources, layers
  PutBe16(b, rle ? 1 : 0);
  std::vector<Bytes> rows;
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < height; ++y) {
      Bytes row;
      for (int x = 0; x < width; ++x) {
        const TRGB p = Pattern(x, y);
        const uint8_t v = c == 0 ? p.r : c == 1 ? p.g : p.b;
        // With rle, each byte becomes a one-byte literal run (header 0, then the byte), which
        // doubles a row's length.
        if (rle) row.push_back(0);  // a literal run of one byte
        row.push_back(v);
      }
      rows.push_back(row);
    }
  // The RLE byte counts come first, one 16-bit count per row of each channel, in the same order as
  // the rows.
  if (rle)
    for (const Bytes& row : rows) PutBe16(b, static_cast<int>(row.size()));
  for (const Bytes& row : rows) b.insert(b.end(), row.begin(), row.end());
  return b;
}

}  // namespace quill::fixtures
