// The picture hash names kept pictures and stores each once: equal pixels
// must give equal hashes whatever lies in the row padding, and every
// difference a picture can have must change it. The same holds for the hash
// of earlier versions, by which the pictures of work they kept are found.
#include "common/picturehash.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quill {
namespace {

TPxBitmap Pattern(int width, int height, TPxPixelFormat format) {
  TPxBitmap b(width, height, format);
  for (int y = 0; y < height; ++y)
    for (size_t i = 0; i < b.RowLength(); ++i) b.Scanline(y)[i] = static_cast<uint8_t>(i * 13 + y * 7);
  return b;
}

class PictureHashes : public ::testing::TestWithParam<uint64_t (*)(const TPxBitmap&)> {};

TEST_P(PictureHashes, RowPaddingDoesNotCountAndEveryOtherDifferenceDoes) {
  const auto hash = GetParam();
  // Five 24-bit pixels fill 15 bytes of a 16-byte row.
  const TPxBitmap picture = Pattern(5, 3, pxpf24RGB);
  ASSERT_GT(picture.RowLength(), 15u);
  TPxBitmap padded = picture;
  padded.Scanline(1)[15] ^= 0xFF;
  EXPECT_EQ(hash(padded), hash(picture));

  struct Case {
    std::string name;
    std::function<TPxBitmap()> make;
  };
  const Case changed[] = {
      {"one byte of a pixel", [&] { TPxBitmap b = picture; b.Scanline(2)[14] ^= 1; return b; }},
      {"rows swapped", [&] {
         TPxBitmap b = picture;
         for (size_t i = 0; i < 15; ++i) std::swap(b.Scanline(0)[i], b.Scanline(1)[i]);
         return b;
       }},
      {"the same bytes as another shape", [] { return Pattern(3, 5, pxpf24RGB); }},
      {"another format", [&] { TPxBitmap b = Pattern(5, 3, pxpf8Grey); return b; }},
      {"an alpha channel", [&] { TPxBitmap b = picture; b.AlphaChannel(); return b; }},
      {"the empty picture", [] { return TPxBitmap(); }},
  };
  for (const Case& c : changed) EXPECT_NE(hash(c.make()), hash(picture)) << c.name;

  TPxBitmap withAlpha = picture;
  withAlpha.AlphaChannel().Scanline(2)[4] = 7;
  TPxBitmap otherAlpha = withAlpha;
  otherAlpha.AlphaChannel().Scanline(2)[4] = 8;
  EXPECT_NE(hash(withAlpha), hash(otherAlpha)) << "one alpha value";

  TPxBitmap indexed = Pattern(4, 4, pxpf8Palette);
  TPxBitmap recoloured = indexed;
  recoloured.Palette()[200].g ^= 1;
  EXPECT_NE(hash(indexed), hash(recoloured)) << "one palette entry";
  EXPECT_EQ(hash(indexed), hash(TPxBitmap(indexed))) << "a copy";
}

INSTANTIATE_TEST_SUITE_P(NowAndEarlier, PictureHashes, ::testing::Values(&PictureHash, &EarlierPictureHash));

TEST(EarlierPictureHash, GivesTheValuesEarlierVersionsNamedKeptPicturesBy) {
  // Work kept by them is found by these values: they must never change.
  TPxBitmap withAlpha = Pattern(5, 3, pxpf24RGB);
  withAlpha.AlphaChannel().Scanline(2)[4] = 7;
  EXPECT_EQ(EarlierPictureHash(Pattern(5, 3, pxpf24RGB)), 0xf117502767cfc46cull);
  EXPECT_EQ(EarlierPictureHash(Pattern(4, 4, pxpf8Palette)), 0xc216a432b29fcbe7ull);
  EXPECT_EQ(EarlierPictureHash(withAlpha), 0xda3a8f9011132e27ull);
}

}  // namespace
}  // namespace quill
