// Laid-out text boxes against golden images in tests/easel/golden (see
// pixeltesting.h for how they are compared and redrawn). Glyph edges are
// smoothed by the font engine, so small differences per channel are allowed;
// a line broken or placed elsewhere differs by far more.
#include <gtest/gtest.h>

#include "textcontrol_fixture.h"

namespace quill {
namespace {

constexpr int kTolerance = 40;

// A multi-format paragraph, then a second one: bold, italic, underlined,
// coloured and highlighted runs in two sizes.
void LendSample(TPxTextControl& c, uint8_t alignment) {
  using testing::Format;
  TPxCharFormat highlight = Format(-13, 0, clBlack, alignment);
  highlight.BackColor = RGBColor(255, 230, 120);
  highlight.BackBrushStyle = bsSolid;
  const std::vector<TPxCharFormat> formats{
      Format(-13, 0, clBlack, alignment),
      Format(-13, fsBold, RGBColor(160, 0, 0), alignment),
      Format(-18, fsItalic, RGBColor(0, 70, 160), alignment),
      Format(-13, fsUnderline, RGBColor(0, 110, 0), alignment),
      highlight,
  };
  const std::string text = "Plain, bold and Big italic words with underlined and marked runs.\nNext one.";
  std::vector<int32_t> which(text.size(), 0);
  const auto mark = [&](std::string_view word, int format) {
    const size_t at = text.find(word);
    for (size_t i = at; i < at + word.size(); ++i) which[i] = format;
  };
  mark("bold", 1);
  mark("Big italic", 2);
  mark("underlined and", 3);
  mark("marked", 4);
  testing::Lend(c, text, formats, which);
  c.SetBoxBrush({RGBColor(235, 240, 250), bsSolid});
  c.SetBorderPen({RGBColor(90, 90, 140), psSolid});
  c.SetMargins({4, 5, 4, 5});
}

struct TGoldenCase {
  const char* name;
  uint8_t alignment;
  double zoom;
};

class PxTextGolden : public ::testing::TestWithParam<TGoldenCase> {};

TEST_P(PxTextGolden, MatchesTheGolden) {
  const TGoldenCase& param = GetParam();
  TPxTextControl c;
  LendSample(c, param.alignment);
  c.SetZoom(param.zoom);
  const TPxBitmap b = testing::Draw(c, 170, 110, 3, 3);
  EXPECT_TRUE(testing::MatchesGolden(b, param.name, kTolerance));
}

INSTANTIATE_TEST_SUITE_P(Boxes, PxTextGolden,
                         ::testing::Values(TGoldenCase{"text_left", taLeftJustify, 1.0},
                                           TGoldenCase{"text_center", taCenter, 1.0},
                                           TGoldenCase{"text_right", taRightJustify, 1.0},
                                           TGoldenCase{"text_justified", taJustify, 1.0},
                                           TGoldenCase{"text_zoom_half", taJustify, 0.5},
                                           TGoldenCase{"text_zoom_double", taLeftJustify, 2.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Letters of the 8-bit set the text boxes held before (Windows-1252) draw
// as they did then: the golden was drawn by the 8-bit text boxes, from this
// text's Windows-1252 bytes with the same formats.
TEST(PxTextGolden, EightBitLettersDrawAsBefore) {
  using testing::Format;
  const std::string text = "Café “naïve” – 100 € … ß Œ ž ÿ, Ångström; «½» ‰ †\nŠkoda ‘quoted’ • ©®™ ¿Qué?";
  const std::vector<TPxCharFormat> formats{Format(-13, 0, clBlack, taJustify),
                                           Format(-16, fsBold | fsUnderline, RGBColor(160, 0, 0), taJustify)};
  std::vector<int32_t> which(text.size(), 0);
  for (const std::string_view run : {"naïve", "€ … ß", "Ångström", "Škoda"}) {
    const size_t at = text.find(run);
    for (size_t i = at; i < at + run.size(); ++i) which[i] = 1;
  }
  TPxTextControl c;
  testing::Lend(c, text, formats, which);
  c.SetBoxBrush({RGBColor(250, 245, 235), bsSolid});
  c.SetMargins({4, 5, 4, 5});
  const TPxBitmap b = testing::Draw(c, 190, 110, 3, 3);
  EXPECT_TRUE(testing::MatchesGolden(b, "text_eight_bit", kTolerance));
}

}  // namespace
}  // namespace quill
