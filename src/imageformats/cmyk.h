#pragma once
// CMYK to RGB for decoders that deliver CMYK samples as the file stores them
// (255 = no ink). The conversion goes through a colour-management transform
// from the built-in press profile (coated offset, FOGRA39L characterisation)
// to sRGB, built on first use; when it cannot be built, a plain formula
// stands in: R = C × K div 255, G = M × K div 255, B = Y × K div 255 on the
// stored values.
#include <cstdint>

namespace quill {

// Converts `count` CMYK pixels (4 bytes each, stored values) into 24-bit
// pixels stored blue, green, red.
void CmykToBgr(const uint8_t* cmyk, uint8_t* bgr, int count);

// The same through `transform`, a colour-management transform (Little CMS)
// from 16-bit CMYK ink amounts to 16-bit BGR.
void CmykToBgrThrough(void* transform, const uint8_t* cmyk, uint8_t* bgr, int count);

// The formula used without a transform.
void CmykToBgrFormula(const uint8_t* cmyk, uint8_t* bgr, int count);

// Program-wide: whether CMYK goes through the colour-managed transform (on by
// default). Off, or when the transform cannot be built, the formula is used.
bool CmykColorManagement();
void SetCmykColorManagement(bool on);
// Whether the transform could be built (builds it on first call).
bool CmykTransformAvailable();

}  // namespace quill
