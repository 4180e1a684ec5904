/*
 * Makes pictures of each format with that format's own encoding library: HEIF and AVIF through
 * libheif, still or animated WebP through libwebp's animation encoder and mux, JPEG XL through
 * libjxl, tagged JPEGs through CompressJpeg, TIFF through libtiff and a temporary file, PNG
 * through libpng with an iCCP chunk, and ICC profiles through Little CMS. Each function creates
 * its library objects, fills samples from a caller's pixel callback or a solid colour, collects
 * the output bytes and frees the objects before returning. libheif errors and failed WebP or JPEG
 * XL encoding throw std::runtime_error. ExifOrientationBlock serves both the JPEG and the WebP
 * path, and WideGamut serves both the saved profile and the colour conversion.
 */
#include "modernfixtures.h"

// clang-format off
#include <cstdio>
// clang-format on
#include <jxl/encode.h>
#include <lcms2.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <unistd.h>
#include <webp/mux.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace quill::fixtures {

namespace {

// Turns any libheif error into std::runtime_error carrying libheif's message.
void Check(heif_error error) {
  if (error.code != heif_error_Ok) throw std::runtime_error(std::string("libheif: ") + error.message);
}

// The write callback of heif_writer: appends each chunk to the Bytes passed as userdata and
// reports success so writing goes on.
heif_error WriteHeif(heif_context*, const void* data, size_t size, void* userdata) {
  auto* out = static_cast<Bytes*>(userdata);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

}  // namespace

Bytes Heif(const std::vector<HeifPicture>& pictures, bool avif, int primary, int bitDepth, int orientation) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  Check(heif_context_get_encoder_for_format(context, avif ? heif_compression_AV1 : heif_compression_HEVC, &encoder));
  heif_encoder_set_lossy_quality(encoder, 95);
  if (avif) {
    heif_encoder_set_parameter(encoder, "speed", "8");
    // This libheif with libaom stops on 10-bit 4:2:0 and 4:4:4 AV1 (it picks
    // the wrong AV1 profile); 4:2:2 encodes.
    heif_encoder_set_parameter(encoder, "chroma", bitDepth == 10 ? "422" : "420");
  }
  heif_encoding_options* options = heif_encoding_options_alloc();
  // Every encoded image carries the same orientation.
  options->image_orientation = static_cast<heif_orientation>(orientation);
  // Scales 8-bit values to the sample depth: at 10 bits the maximum is 1023 and 128 becomes 128 ×
  // 1023 / 255 = 513.
  const int maxValue = (1 << bitDepth) - 1;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const HeifPicture& p = pictures[i];
    heif_image* image = nullptr;
    // Each picture is built as planar RGB at full chroma; for AVIF the encoder turns it into the
    // chroma set above.
    Check(heif_image_create(p.width, p.height, heif_colorspace_RGB, heif_chroma_444, &image));
    const heif_channel channels[] = {heif_channel_R, heif_channel_G, heif_channel_B, heif_channel_Alpha};
    const uint8_t values[] = {p.color.r, p.color.g, p.color.b, 128};
    // The alpha plane, a flat 128, is added only for pictures with alpha.
    for (int c = 0; c < (p.alpha ? 4 : 3); ++c) {
      Check(heif_image_add_plane(image, channels[c], p.width, p.height, bitDepth));
      int stride = 0;
      uint8_t* plane = heif_image_get_plane(image, channels[c], &stride);
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
          // Both bounds use a quarter of the height, so the mark is square: height 48 gives a 12 ×
          // 12 corner; alpha is never marked.
          const bool mark = p.marked && c < 3 && x < p.height / 4 && y < p.height / 4;
          const int value = (mark ? 255 : values[c]) * maxValue / 255;
          // Deeper samples take 16 bits each; the stride is in bytes, hence the byte offset before
          // indexing 16-bit values.
          if (bitDepth == 8)
            plane[y * stride + x] = static_cast<uint8_t>(value);
          else
            reinterpret_cast<uint16_t*>(plane + y * stride)[x] = static_cast<uint16_t>(value);
        }
    }
    heif_image_handle* handle = nullptr;
    Check(heif_context_encode_image(context, image, encoder, options, &handle));
    // Only the picture whose index equals primary is made primary by this call.
    if (static_cast<int>(i) == primary) Check(heif_context_set_primary_image(context, handle));
    heif_image_handle_release(handle);
    heif_image_release(image);
  }
  heif_encoding_options_free(options);
  heif_encoder_release(encoder);
  Bytes out;
  heif_writer writer{1, WriteHeif};
  Check(heif_context_write(context, &writer, &out));
  heif_context_free(context);
  return out;
}

int HeifLumaBits(const Bytes& file) {
  heif_context* context = heif_context_alloc();
  // Without a copy the context reads from file's own buffer, which outlives it since the context
  // is freed before returning.
  Check(heif_context_read_from_memory_without_copy(context, file.data(), file.size(), nullptr));
  heif_image_handle* handle = nullptr;
  Check(heif_context_get_primary_image_handle(context, &handle));
  const int bits = heif_image_handle_get_luma_bits_per_pixel(handle);
  heif_image_handle_release(handle);
  heif_context_free(context);
  return bits;
}

Bytes ExifOrientationBlock(int orientation) {
  // "Exif\0\0", then "II", 42, IFD0 at 8 holding one SHORT entry.
  Bytes b = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
             static_cast<uint8_t>(orientation), 0, 0, 0, 0, 0, 0, 0};
  return b;
}

Bytes Webp(int width, int height, int frames, const BgraFn& pixel, int durationMs, int orientation) {
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  // One BGRA canvas reused for every frame; the callback overwrites every pixel of it each time.
  std::vector<uint8_t> canvas(static_cast<size_t>(width) * height * 4);
  int timestamp = 0;
  for (int f = 0; f < frames; ++f) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixel(f, x, y, canvas.data() + 4 * (static_cast<size_t>(y) * width + x));
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.width = width;
    picture.height = height;
    picture.use_argb = 1;
    // Imports the BGRA rows (stride 4 × width) into the ARGB picture.
    WebPPictureImportBGRA(&picture, canvas.data(), 4 * width);
    if (!WebPAnimEncoderAdd(encoder, &picture, timestamp, &config)) throw std::runtime_error("WebP encoding failed");
    WebPPictureFree(&picture);
    // Timestamps accumulate: with 250 ms, frames start at 0, 250 and 500.
    timestamp += durationMs;
  }
  // The closing call with no picture ends the animation at the last timestamp, which gives the
  // last frame its duration.
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData assembled;
  WebPDataInit(&assembled);
  if (!WebPAnimEncoderAssemble(encoder, &assembled)) throw std::runtime_error("WebP assembling failed");
  WebPAnimEncoderDelete(encoder);
  Bytes out(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  // With no orientation the assembled file is returned unchanged.
  if (orientation == 0) return out;
  // The EXIF chunk holds the TIFF block without the "Exif\0\0" header.
  const WebPData input{out.data(), out.size()};
  // The 1 makes the mux keep its own copy of the input.
  WebPMux* mux = WebPMuxCreate(&input, 1);
  const Bytes exif = ExifOrientationBlock(orientation);
  // Skips the 6-byte "Exif\0\0" prefix.
  const WebPData chunk{exif.data() + 6, exif.size() - 6};
  WebPMuxSetChunk(mux, "EXIF", &chunk, 1);
  WebPData muxed;
  WebPDataInit(&muxed);
  WebPMuxAssemble(mux, &muxed);
  WebPMuxDelete(mux);
  Bytes result(muxed.bytes, muxed.bytes + muxed.size);
  WebPDataClear(&muxed);
  return result;
}

Bytes Jxl(int width, int height, int frames, const BgraFn& pixel) {
  JxlEncoder* encoder = JxlEncoderCreate(nullptr);
  JxlBasicInfo info;
  JxlEncoderInitBasicInfo(&info);
  info.xsize = static_cast<uint32_t>(width);
  info.ysize = static_cast<uint32_t>(height);
  // Always 8-bit RGB plus one 8-bit alpha channel.
  info.bits_per_sample = 8;
  info.num_color_channels = 3;
  info.num_extra_channels = 1;
  info.alpha_bits = 8;
  info.uses_original_profile = JXL_TRUE;
  if (frames > 1) {
    info.have_animation = JXL_TRUE;
    // A tick rate of 100 per second, so a frame duration of 10 ticks is 100 ms; a single frame
    // writes no animation at all.
    info.animation.tps_numerator = 100;
    info.animation.tps_denominator = 1;
  }
  if (JxlEncoderSetBasicInfo(encoder, &info) != JXL_ENC_SUCCESS) throw std::runtime_error("JXL basic info");
  JxlColorEncoding color;
  JxlColorEncodingSetToSRGB(&color, JXL_FALSE);
  JxlEncoderSetColorEncoding(encoder, &color);
  JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
  JxlEncoderSetFrameLossless(settings, JXL_TRUE);
  // Four channels of 8 bits, native endianness, rows with no alignment padding.
  const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (int f = 0; f < frames; ++f) {
    if (frames > 1) {
      JxlFrameHeader header;
      JxlEncoderInitFrameHeader(&header);
      header.duration = 10;
      JxlEncoderSetFrameHeader(settings, &header);
    }
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t bgra[4];
        pixel(f, x, y, bgra);
        uint8_t* p = rgba.data() + 4 * (static_cast<size_t>(y) * width + x);
        // The callback gives BGRA; the encoder takes RGBA.
        p[0] = bgra[2], p[1] = bgra[1], p[2] = bgra[0], p[3] = bgra[3];
      }
    if (JxlEncoderAddImageFrame(settings, &format, rgba.data(), rgba.size()) != JXL_ENC_SUCCESS)
      throw std::runtime_error("JXL frame");
  }
  // Input is closed before output is drained, so the loop below can finish.
  JxlEncoderCloseInput(encoder);
  Bytes out(4096);
  uint8_t* next = out.data();
  size_t available = out.size();
  for (;;) {
    const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder, &next, &available);
    if (status == JXL_ENC_SUCCESS) break;
    if (status != JXL_ENC_NEED_MORE_OUTPUT) throw std::runtime_error("JXL output");
    const size_t used = static_cast<size_t>(next - out.data());
    // The buffer doubles while the encoder asks for more room (4096, 8192, ...); next is rebuilt
    // from the used count because resizing may move the buffer.
    out.resize(out.size() * 2);
    next = out.data() + used;
    available = out.size() - used;
  }
  // Trims the buffer to the bytes written.
  out.resize(static_cast<size_t>(next - out.data()));
  JxlEncoderDestroy(encoder);
  return out;
}

namespace {

// At full quality and full chroma, so the pixels come back near exact.
JpegSettings TaggedJpeg(int components, int orientation, const Bytes& icc, int dpiX, int dpiY) {
  JpegSettings settings;
  settings.components = components;
  settings.quality = 100;
  settings.fullChroma = true;
  settings.dpiX = dpiX;
  settings.dpiY = dpiY;
  // An orientation of 0 adds no EXIF block.
  if (orientation) settings.exif = ExifOrientationBlock(orientation);
  settings.icc = icc;
  return settings;
}

}  // namespace

Bytes JpegTagged(int width, int height, const PixelFn& pixel, int orientation, const Bytes& icc, int dpiX, int dpiY) {
  // Three components; each row is filled R, G, B from pixel(x, y).
  return CompressJpeg(width, height, TaggedJpeg(3, orientation, icc, dpiX, dpiY), [&](int y, uint8_t* row) {
    for (int x = 0; x < width; ++x) {
      const TRGB c = pixel(x, y);
      row[3 * x] = c.r, row[3 * x + 1] = c.g, row[3 * x + 2] = c.b;
    }
  });
}

Bytes CmykJpegWithProfile(int width, int height, const uint8_t stored[4], const Bytes& icc) {
  // Every pixel gets the same four stored bytes, at 72 dpi with no orientation.
  return CompressJpeg(width, height, TaggedJpeg(4, 0, icc, 72, 72), [&](int, uint8_t* row) {
    for (int x = 0; x < width; ++x) std::memcpy(row + 4 * x, stored, 4);
  });
}

Bytes TiffTagged(int width, int height, const PixelFn& pixel, int orientation, const Bytes& icc, int dpiX, int dpiY) {
  static int counter = 0;
  // libtiff writes to a named file, so the name joins the process id and a per-call counter to
  // stay apart from other calls and processes.
  const std::string name = (std::filesystem::temp_directory_path() /
                            ("quill-fixture-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tif"))
                               .string();
  TIFF* tif = TIFFOpen(name.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // A single strip holding every row.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(dpiX));
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(dpiY));
  // An orientation of 0 leaves the tag out; an empty profile likewise.
  if (orientation) TIFFSetField(tif, TIFFTAG_ORIENTATION, static_cast<uint16_t>(orientation));
  if (!icc.empty()) TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(icc.size()), icc.data());
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const TRGB c = pixel(x, y);
      row[3 * x] = c.r, row[3 * x + 1] = c.g, row[3 * x + 2] = c.b;
    }
    // Rows go out in order; the sample index is 0 because the samples are interleaved.
    TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
  }
  TIFFClose(tif);
  FILE* in = std::fopen(name.c_str(), "rb");
  Bytes bytes;
  // Reads the finished file back byte by byte, then deletes it.
  for (int c; (c = std::fgetc(in)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(in);
  std::remove(name.c_str());
  return bytes;
}

namespace {
// libpng's write callback: appends to the Bytes given as the io pointer; the flush callback has
// nothing to do in memory.
void PngWrite(png_structp png, png_bytep data, size_t size) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
void PngFlush(png_structp) {}
}  // namespace

Bytes PngWithProfile(int width, int height, const PixelFn& pixel, const Bytes& icc) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The profile is stored whole under the name "wide", whatever it holds.
  png_set_iCCP(png, info, "wide", PNG_COMPRESSION_TYPE_BASE, icc.data(), static_cast<png_uint_32>(icc.size()));
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const TRGB c = pixel(x, y);
      row[3 * x] = c.r, row[3 * x + 1] = c.g, row[3 * x + 2] = c.b;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

namespace {

// The first call only reports the size, the second fills the buffer; the profile is closed here,
// so the caller's handle is spent.
Bytes SaveProfile(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

cmsHPROFILE WideGamut() {
  // D65 white, the BT.2020 primaries, and one gamma-2.2 curve shared by all three channels.
  const cmsCIExyY d65{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE bt2020{{0.708, 0.292, 1.0}, {0.170, 0.797, 1.0}, {0.131, 0.046, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &bt2020, curves);
  cmsFreeToneCurve(gamma);
  return profile;
}

// CMYK ink amounts (0..65535) to encoded Lab through the plain formula and
// sRGB.
int SamplePlainCmyk(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  // The sampler receives 16-bit inks: cyan 32768 with nothing else gives k = 1 and RGB about (0.5,
  // 1, 1), turned into Lab through sRGB; the 1 returned lets sampling go on.
  auto transform = static_cast<cmsHTRANSFORM>(cargo);
  const double k = 1 - in[3] / 65535.0;
  const double rgb[3] = {(1 - in[0] / 65535.0) * k, (1 - in[1] / 65535.0) * k, (1 - in[2] / 65535.0) * k};
  cmsCIELab lab;
  cmsDoTransform(transform, rgb, &lab, 1);
  cmsFloat2LabEncoded(out, &lab);
  return 1;
}

}  // namespace

Bytes WideGamutProfile() { return SaveProfile(WideGamut()); }

TRGB SrgbToWideGamut(TRGB color) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE wide = WideGamut();
  // An 8-bit perceptual transform, built and freed on each call.
  cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_RGB_8, wide, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
  const uint8_t in[3] = {color.r, color.g, color.b};
  uint8_t out[3];
  cmsDoTransform(transform, in, out, 1);
  cmsDeleteTransform(transform);
  cmsCloseProfile(srgb);
  cmsCloseProfile(wide);
  // out holds R, G, B; the braces list them blue first, the member order implied by the tests'
  // TRGB{p[0], p[1], p[2]} over BGRA bytes.
  return TRGB{out[2], out[1], out[0]};
}

Bytes PlainCmykProfile() {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  // Doubles from sRGB to Lab; the sampler uses it as its cargo.
  cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  // A version 2.1 output profile from CMYK to Lab.
  cmsSetProfileVersion(profile, 2.1);
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
  // 9 grid points per ink over 4 inks and 3 outputs: 9^4 = 6561 entries, each filled by
  // SamplePlainCmyk.
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
  cmsStageSampleCLut16bit(clut, SamplePlainCmyk, toLab, 0);
  cmsPipelineInsertStage(lut, cmsAT_BEGIN, clut);
  // The lookup table goes in as the AToB0 tag, beside a D50 white point and a description.
  cmsWriteTag(profile, cmsSigAToB0Tag, lut);
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsMLU* description = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(description, "en", "US", "Plain CMYK");
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
  cmsMLUfree(description);
  cmsPipelineFree(lut);
  cmsDeleteTransform(toLab);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  // SaveProfile serialises the profile and closes it.
  return SaveProfile(profile);
}

}  // namespace quill::fixtures

// The HEVC encoder behind the HEIC fixtures keeps a few buffers of its own
// for the life of the process; the leak checker is told so here, in every
// binary that makes such fixtures.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }
