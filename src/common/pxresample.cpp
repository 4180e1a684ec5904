// Resample(): picks the resampler for the source's format and the filter,
// and resamples the alpha channel along with the pixels.
#include "common/pxresample.h"

#include <cstring>
#include <vector>

#include "common/numbers.h"
#include "common/pxresample_internal.h"

namespace quill {

namespace {

using resample::TProgressMeter;

bool IsKernelFilter(TResampleFilter filter) { return filter >= rfTriangle && filter <= rfLinear; }

// Gives the target, at the size it has, the format the resampler writes.
void PrepareTarget(TPxBitmap& target, TPxPixelFormat format) {
  target.RemoveAlphaChannel();
  if (target.PixelFormat() != format) target.Allocate(target.Width(), target.Height(), format);
}

// The grey resampler, for 8-bit grey pictures and alpha channels: the fast
// linear resampler, or the kernel resampler for the kernel filters.
void ResampleGrey(const TPxBitmap& source, TPxBitmap& target, TResampleFilter filter,
                  TProgressMeter& progress) {
  if (IsKernelFilter(filter))
    resample::KernelResample(source, target, filter, resample::KernelBandCount(source), progress);
  else
    resample::FastLinearResample(source, target, progress);
}

// Colour pictures: 24-bit as they are, other formats through a 24-bit copy.
void ResampleColour(const TPxBitmap& source, TPxBitmap& target, TResampleFilter filter,
                    TProgressMeter& progress) {
  const TPxPixelFormat format = source.PixelFormat();
  TPxBitmap converted;
  const TPxBitmap* colour = &source;
  if (format != pxpf24RGB) {
    converted = source;
    converted.RemoveAlphaChannel();
    converted.ConvertTo(pxpf24RGB);
    colour = &converted;
  }
  // Bilinear and bicubic have routines for colour, which serve the 16-bit
  // grey and 48-bit colour formats through their 24-bit copies; any other
  // source falls back to rfTriangle.
  const bool ownRoutines = format == pxpf24RGB || format == pxpf48RGB || format == pxpf16Grey;
  if ((filter == rfBilinear || filter == rfBicubic) && !ownRoutines) filter = rfTriangle;

  PrepareTarget(target, pxpf24RGB);
  switch (filter) {
    case rfFastLinear:
    case rfBilinear: resample::FastLinearResample(*colour, target, progress); break;
    case rfProjectBW:
    case rfProjectWB: resample::ProjectResample(*colour, target, filter == rfProjectBW, progress); break;
    default:
      resample::KernelResample(*colour, target, filter, resample::KernelBandCount(*colour), progress);
      break;
  }
}

void ResampleBilevel(const TPxBitmap& source, TPxBitmap& target, TResampleFilter filter,
                     TProgressMeter& progress) {
  switch (filter) {
    case rfFastLinear:
    case rfBilinear:
    case rfBicubic:
      PrepareTarget(target, pxpf24RGB);
      resample::BilevelResample(source, target, progress);
      break;
    case rfProjectBW:
    case rfProjectWB:
      PrepareTarget(target, pxpf1Bit);
      resample::ProjectResample(source, target, filter == rfProjectBW, progress);
      break;
    default: ResampleColour(source, target, filter, progress); break;
  }
}

void ResamplePixels(const TPxBitmap& source, TPxBitmap& target, TResampleFilter filter,
                    TProgressMeter& progress) {
  if (filter == rfNone) {
    PrepareTarget(target, source.PixelFormat());
    resample::NearestResample(source, target, progress);
  } else if (source.PixelFormat() == pxpf1Bit) {
    ResampleBilevel(source, target, filter, progress);
  } else if (source.PixelFormat() == pxpf8Grey) {
    PrepareTarget(target, pxpf8Grey);
    ResampleGrey(source, target, filter, progress);
  } else {
    ResampleColour(source, target, filter, progress);
  }
}

void ResampleAlpha(const TPxBitmap& alpha, TPxBitmap& target, TResampleFilter filter,
                   TProgressMeter& progress) {
  TPxBitmap& targetAlpha = target.AlphaChannel();
  if (filter == rfNone)
    resample::NearestResample(alpha, targetAlpha, progress);
  else
    ResampleGrey(alpha, targetAlpha, filter, progress);
  targetAlpha.SetFull(alpha.Full());
}

}  // namespace

void Resample(const TPxBitmap& source, TPxBitmap& target, TResampleFilter filter,
              const TResampleProgress& onProgress) {
  TProgressMeter progress(onProgress);
  if (target.Width() == source.Width() && target.Height() == source.Height()) {
    target.Assign(source);
  } else if (source.IsEmpty()) {
    return;  // no picture to scale
  } else if (filter == rfSmooth) {
    SmoothResample(source, target);
  } else if (!target.IsEmpty()) {
    const TPxBitmap* alpha = source.AlphaChannelOrNull();
    // The alpha channel is a third of the work of a colour picture.
    progress.SetRange(0, alpha != nullptr ? 75 : 100);
    ResamplePixels(source, target, filter, progress);
    if (alpha != nullptr) {
      progress.SetRange(75, 100);
      ResampleAlpha(*alpha, target, filter, progress);
    }
  } else {
    PrepareTarget(target,
                  source.PixelFormat() == pxpf8Grey || filter == rfNone ? source.PixelFormat() : pxpf24RGB);
  }
  progress.Finish();
}

namespace resample {

void NearestResample(const TPxBitmap& source, TPxBitmap& target, TProgressMeter& progress) {
  const int w0 = source.Width(), h0 = source.Height();
  const int w = target.Width(), h = target.Height();
  const double columnRatio = static_cast<double>(w0) / w;
  const double rowRatio = static_cast<double>(h0) / h;
  std::vector<int> columns(static_cast<size_t>(w));
  for (int i = 0; i < w; ++i)
    columns[i] = static_cast<int>(std::min<int64_t>(TruncMul(columnRatio, i), w0 - 1));

  target.Palette() = source.Palette();
  const int bits = source.BitCount();
  const size_t pixelBytes = static_cast<size_t>(bits / 8);
  for (int j = 0; j < h; ++j) {
    const uint8_t* in = source.Scanline(static_cast<int>(std::min<int64_t>(TruncMul(rowRatio, j), h0 - 1)));
    uint8_t* out = target.Scanline(j);
    if (bits == 1) {
      std::memset(out, 0, target.RowLength());
      for (int i = 0; i < w; ++i)
        if (in[columns[i] >> 3] & (0x80 >> (columns[i] & 7)))
          out[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
    } else if (pixelBytes == 3) {
      for (int i = 0; i < w; ++i, out += 3) std::memcpy(out, in + columns[i] * 3, 3);
    } else if (pixelBytes == 1) {
      for (int i = 0; i < w; ++i) out[i] = in[columns[i]];
    } else {
      for (int i = 0; i < w; ++i, out += pixelBytes)
        std::memcpy(out, in + columns[i] * pixelBytes, pixelBytes);
    }
    progress.Report(j + 1, h);
  }
}

}  // namespace resample

}  // namespace quill
