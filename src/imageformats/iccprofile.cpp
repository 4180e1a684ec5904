#include "imageformats/iccprofile.h"

#include <lcms2.h>

#include "imageformats/cmyk.h"

namespace quill {

namespace {

// An embedded profile larger than this is not a real one.
constexpr size_t kMaxProfileSize = 64u << 20;

// Little CMS reports damaged profiles through its error handler; the default
// one is silent, which is what a picture reader wants.
cmsHPROFILE OpenProfile(std::span<const uint8_t> icc) {
  if (icc.size() < 132 || icc.size() > kMaxProfileSize) return nullptr;
  return cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
}

// A transform from `icc` (whose colour space must be `space`) to sRGB, or
// null.
cmsHTRANSFORM TransformToSrgb(std::span<const uint8_t> icc, cmsColorSpaceSignature space, cmsUInt32Number inFormat,
                              cmsUInt32Number outFormat, cmsUInt32Number flags) {
  cmsHPROFILE source = OpenProfile(icc);
  if (!source) return nullptr;
  cmsHTRANSFORM transform = nullptr;
  if (cmsGetColorSpace(source) == space) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    if (srgb) {
      transform = cmsCreateTransform(source, inFormat, srgb, outFormat, INTENT_PERCEPTUAL, flags);
      cmsCloseProfile(srgb);
    }
  }
  cmsCloseProfile(source);
  return transform;
}

}  // namespace

bool ConvertProfileToSrgb(std::span<const uint8_t> icc, TPxBitmap& bitmap) {
  if (icc.empty() || bitmap.IsEmpty() || bitmap.PixelFormat() != pxpf24RGB) return false;
  cmsHTRANSFORM transform = TransformToSrgb(icc, cmsSigRgbData, TYPE_BGR_8, TYPE_BGR_8, 0);
  if (!transform) return false;
  for (int y = 0; y < bitmap.Height(); ++y)
    cmsDoTransform(transform, bitmap.Scanline(y), bitmap.Scanline(y), static_cast<cmsUInt32Number>(bitmap.Width()));
  cmsDeleteTransform(transform);
  return true;
}

TPxCmykConverter::TPxCmykConverter(std::span<const uint8_t> embeddedIcc) {
  if (!embeddedIcc.empty() && CmykColorManagement())
    transform_ = TransformToSrgb(embeddedIcc, cmsSigCmykData, TYPE_CMYK_16, TYPE_BGR_16, cmsFLAGS_HIGHRESPRECALC);
}

TPxCmykConverter::~TPxCmykConverter() {
  if (transform_) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_));
}

void TPxCmykConverter::Convert(const uint8_t* cmyk, uint8_t* bgr, int count) const {
  if (transform_)
    CmykToBgrThrough(transform_, cmyk, bgr, count);
  else
    CmykToBgr(cmyk, bgr, count);
}

}  // namespace quill
