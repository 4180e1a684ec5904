#pragma once
// Checks shared by the tests of the work's model: a character format made
// in one call, and two object records compared field by field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "easel/pxvobject.h"

namespace quill {

inline TPxCharFormat Format(const char* face, int height, uint8_t style, TColor colour, uint8_t alignment) {
  TPxCharFormat f;
  SetFaceName(f, face);
  f.Height = height;
  f.Style = style;
  f.Color = colour;
  f.BackColor = clWhite;
  f.BackBrushStyle = bsClear;
  f.Alignment = alignment;
  return f;
}

// Every field of the record that lasts (the drawing's working state aside);
// pictures are compared apart.
inline void ExpectSameRecord(const TPxVObject& a, const TPxVObject& b, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(a.Frame, b.Frame);
  EXPECT_EQ(a.Kind, b.Kind);
  EXPECT_EQ(a.Transparency, b.Transparency);
  EXPECT_EQ(a.AspectRatio, b.AspectRatio);
  EXPECT_EQ(a.PenColor, b.PenColor);
  EXPECT_EQ(a.PenStyle, b.PenStyle);
  EXPECT_EQ(a.PenWidth, b.PenWidth);
  EXPECT_EQ(a.BrushColor, b.BrushColor);
  EXPECT_EQ(a.BrushStyle, b.BrushStyle);
  EXPECT_EQ(a.Highlight, b.Highlight);
  EXPECT_EQ(a.Crop, b.Crop);
  EXPECT_EQ(a.Text, b.Text);
  EXPECT_EQ(a.Font.has_value(), b.Font.has_value());
  if (a.Font && b.Font) {
    EXPECT_TRUE(*a.Font == *b.Font);
  }
  EXPECT_EQ(a.TextAlignment, b.TextAlignment);
  EXPECT_EQ(a.TextAutoGrow, b.TextAutoGrow);
  EXPECT_EQ(a.TextLockFont, b.TextLockFont);
  EXPECT_EQ(a.TextEditable, b.TextEditable);
  EXPECT_EQ(a.CharFormatIndices, b.CharFormatIndices);
  ASSERT_EQ(a.CharFormats.size(), b.CharFormats.size());
  for (size_t i = 0; i < a.CharFormats.size(); ++i)
    EXPECT_EQ(std::memcmp(&a.CharFormats[i], &b.CharFormats[i], sizeof(TPxCharFormat)), 0) << "format " << i;
  EXPECT_EQ(a.ExtraLineSpacing, b.ExtraLineSpacing);
  EXPECT_EQ(a.TextBorderColor, b.TextBorderColor);
  EXPECT_EQ(a.TextBorderStyle, b.TextBorderStyle);
  EXPECT_EQ(a.FixedLineHeight, b.FixedLineHeight);
  EXPECT_EQ(a.TextMargins, b.TextMargins);
  EXPECT_EQ(a.TextCharBrushStyle, b.TextCharBrushStyle);
  EXPECT_EQ(a.Style, b.Style);
  EXPECT_EQ(a.CurvePoints, b.CurvePoints);
  EXPECT_EQ(a.CurveReferenceBox, b.CurveReferenceBox);
  EXPECT_TRUE(a.SoftShadow == b.SoftShadow);
}

}  // namespace quill
