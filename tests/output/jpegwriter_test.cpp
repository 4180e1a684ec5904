/*
 * Checks the JPEG encoder by decoding its output with libjpeg. Decode reads a stream from memory
 * into TDecodedJpeg, keeping the size, colour space, progressive flag, JFIF density, sampling
 * factors, the first quantisation entries, the saved APPn and COM markers, and the pixels in blue,
 * green, red order. The tests compare these with what a page record asks for. They also check that
 * streaming into a sink gives the same bytes as the in-memory result, that sink and marker errors
 * come out as exceptions, and that other pixel formats encode without changing the page.
 */
#include "imageformats/jpeg.h"

#include <gtest/gtest.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <stdexcept>

#include "system/errors.h"
#include "writertesting.h"

namespace quill {
namespace {

using testing_output::Compare;
using testing_output::GradientPage;
using testing_output::PixelsOf;

// What libjpeg's decoder finds in a stream, pixels in blue, green, red.
struct TDecodedJpeg {
  int width = 0, height = 0, components = 0;
  J_COLOR_SPACE colorSpace = JCS_UNKNOWN;
  bool progressive = false;
  // These stay -1 when the stream has no JFIF marker.
  int densityUnit = -1, densityX = -1, densityY = -1;
  int samplingH[3] = {}, samplingV[3] = {};
  // The first, DC, entry of quantisation tables 0 and 1; 0 when a table is absent.
  int lumaDC = 0, chromaDC = 0;
  // Marker code and contents, in the order the decoder met them.
  std::vector<std::pair<int, std::vector<uint8_t>>> markers;
  std::vector<uint8_t> pixels;
};

TDecodedJpeg Decode(const std::vector<uint8_t>& bytes) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr error{};
  cinfo.err = jpeg_std_error(&error);
  // libjpeg's default error exit ends the process; throwing instead turns a bad stream into a test
  // failure.
  error.error_exit = [](j_common_ptr) { throw std::runtime_error("not a JPEG stream"); };
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
  // APP1 to APP15 and COM are saved, but APP0 is not, so the JFIF header never appears in markers.
  for (int m = 1; m < 16; ++m) jpeg_save_markers(&cinfo, JPEG_APP0 + m, 0xFFFF);
  jpeg_save_markers(&cinfo, JPEG_COM, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  TDecodedJpeg d;
  d.width = int(cinfo.image_width);
  d.height = int(cinfo.image_height);
  d.components = cinfo.num_components;
  d.colorSpace = cinfo.jpeg_color_space;
  d.progressive = cinfo.progressive_mode;
  if (cinfo.saw_JFIF_marker) {
    d.densityUnit = cinfo.density_unit;
    d.densityX = cinfo.X_density;
    d.densityY = cinfo.Y_density;
  }
  // The min with 3 keeps a one-component grey stream from reading factors that do not exist.
  for (int c = 0; c < std::min(cinfo.num_components, 3); ++c) {
    d.samplingH[c] = cinfo.comp_info[c].h_samp_factor;
    d.samplingV[c] = cinfo.comp_info[c].v_samp_factor;
  }
  if (cinfo.quant_tbl_ptrs[0]) d.lumaDC = cinfo.quant_tbl_ptrs[0]->quantval[0];
  if (cinfo.quant_tbl_ptrs[1]) d.chromaDC = cinfo.quant_tbl_ptrs[1]->quantval[0];
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
    d.markers.emplace_back(m->marker, std::vector<uint8_t>(m->data, m->data + m->data_length));
  // JCS_EXT_BGR makes libjpeg-turbo output blue, green, red.
  cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  d.pixels.resize(size_t(d.width) * d.height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    // Points libjpeg at the next row inside d.pixels.
    JSAMPROW row = d.pixels.data() + size_t(cinfo.output_scanline) * d.width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return d;
}

// Looks for the SOF0 marker bytes anywhere in the stream.
bool HasBaselineFrame(const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) return true;
  return false;
}

TEST(JpegEncoder, WritesABaselineJfif420AtQuality80With300DpiForAPageRecord) {
  const TPxBitmap page = GradientPage(123, 77);
  // An empty record gives the defaults named in the test.
  const std::vector<uint8_t> bytes = EncodeJpeg(page, TIOParamsVals{});
  ASSERT_GT(bytes.size(), 4u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
  EXPECT_TRUE(HasBaselineFrame(bytes));

  const TDecodedJpeg d = Decode(bytes);
  EXPECT_EQ(d.width, 123);
  EXPECT_EQ(d.height, 77);
  EXPECT_EQ(d.components, 3);
  EXPECT_EQ(d.colorSpace, JCS_YCbCr);
  EXPECT_FALSE(d.progressive);
  EXPECT_EQ(d.densityUnit, 1) << "dots per inch";
  EXPECT_EQ(d.densityX, 300);
  EXPECT_EQ(d.densityY, 300);
  EXPECT_EQ(d.samplingH[0], 2);
  EXPECT_EQ(d.samplingV[0], 2);
  EXPECT_EQ(d.samplingH[1], 1);
  EXPECT_EQ(d.samplingV[1], 1);
  EXPECT_EQ(d.samplingH[2], 1);
  EXPECT_EQ(d.samplingV[2], 1);
  // Quality 80 scales the standard tables by 40 %: DC 16 -> 6, 17 -> 7.
  EXPECT_EQ(d.lumaDC, 6);
  EXPECT_EQ(d.chromaDC, 7);
  // Nothing beyond the JFIF APP0 header is written by default.
  EXPECT_TRUE(d.markers.empty());

  const auto difference = Compare(d.pixels, PixelsOf(page));
  EXPECT_LT(difference.mean, 2.0);
  EXPECT_LT(difference.largest, 128) << "4:2:0 chroma blurs the hard edges of the box";
}

TEST(JpegEncoder, FollowsTheRecordsResolutionSamplingAndMarkers) {
  const TPxBitmap page = GradientPage(40, 30);
  TIOParamsVals params;
  params.DpiX = 72;
  params.DpiY = 150;
  params.JpegCromaSubsampling = 0;  // two-by-one
  params.JpegProgressive = true;
  params.JpegQuality = 100;
  params.JpegMarkers.push_back({JPEG_APP0 + 1, {'E', 'x', 'i', 'f', 0, 0}});
  params.JpegMarkers.push_back({JPEG_COM, {'h', 'i'}});
  const TDecodedJpeg d = Decode(EncodeJpeg(page, params));
  EXPECT_EQ(d.densityX, 72);
  EXPECT_EQ(d.densityY, 150);
  EXPECT_EQ(d.samplingH[0], 2);
  EXPECT_EQ(d.samplingV[0], 1);
  EXPECT_TRUE(d.progressive);
  // At quality 100 every scaled table entry is clamped to 1.
  EXPECT_EQ(d.lumaDC, 1);
  ASSERT_EQ(d.markers.size(), 2u);
  EXPECT_EQ(d.markers[0].first, JPEG_APP0 + 1);
  // The marker's bytes must pass through unchanged.
  EXPECT_EQ(d.markers[0].second, params.JpegMarkers[0].Data);
  EXPECT_EQ(d.markers[1].first, JPEG_COM);

  params = TIOParamsVals{};
  params.JpegColorSpace = 1;
  const TDecodedJpeg grey = Decode(EncodeJpeg(page, params));
  EXPECT_EQ(grey.components, 1);
  EXPECT_EQ(grey.colorSpace, JCS_GRAYSCALE);
}

TEST(JpegEncoder, StreamsIntoASinkAndLetsItsErrorPassUnchanged) {
  const TPxBitmap page = GradientPage(300, 200);
  std::vector<uint8_t> streamed;
  size_t calls = 0;
  EncodeJpeg(page, TIOParamsVals{}, [&](const uint8_t* data, size_t count) {
    ++calls;
    streamed.insert(streamed.end(), data, data + count);
  });
  // Streaming must give the same bytes as the in-memory encoder, delivered in at least one call.
  EXPECT_EQ(streamed, EncodeJpeg(page, TIOParamsVals{}));
  EXPECT_GE(calls, 1u);

  // The sink's own exception type must come out unchanged.
  EXPECT_THROW(EncodeJpeg(page, TIOParamsVals{}, [](const uint8_t*, size_t) { throw std::length_error("full"); }),
               std::length_error);

  TIOParamsVals params;
  // 70000 bytes cannot fit in a segment, whose 16-bit length field also counts its own two bytes.
  params.JpegMarkers.push_back({JPEG_APP0 + 2, std::vector<uint8_t>(70000, 1)});
  EXPECT_THROW(EncodeJpeg(page, params), EInOutError) << "a marker longer than a segment holds";
}

TEST(JpegEncoder, EncodesOtherPixelFormatsThroughA24BitCopyAndLeavesThePageAlone) {
  TPxBitmap grey(20, 10, pxpf8Grey);
  grey.Fill(RGBColor(128, 128, 128));
  const TPxBitmap before = grey;
  // Encoding an 8-bit grey page must give every channel within 2 of 128, and the page itself must
  // keep its format and bytes.
  const TDecodedJpeg d = Decode(EncodeJpeg(grey, TIOParamsVals{}));
  EXPECT_EQ(d.width, 20);
  for (size_t i = 0; i < d.pixels.size(); ++i) ASSERT_NEAR(d.pixels[i], 128, 2);
  EXPECT_EQ(grey.PixelFormat(), pxpf8Grey);
  for (int y = 0; y < grey.Height(); ++y)
    for (int x = 0; x < grey.Width(); ++x) ASSERT_EQ(grey.Scanline(y)[x], before.Scanline(y)[x]);
}

}  // namespace
}  // namespace quill
