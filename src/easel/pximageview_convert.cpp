// TPxImageView: conversion between client and bitmap coordinates.
//
// Inside the part of the bitmap in view the conversions read the same tables
// the renderer samples with, so a client point maps to exactly the bitmap
// pixel drawn there and back to the first client pixel showing it. Outside it
// they extend the mapping arithmetically.
#include <algorithm>
#include <cmath>

#include "common/numbers.h"
#include "easel/pximageview.h"
#include "easel/pximageview_internal.h"

namespace quill {

using imageview::ClampToInt;

namespace {

// Above 100 % every zoomed position j shows bitmap position Trunc(j × inverse)
// and each bitmap position maps back to the first zoomed position showing it.
// At 100 % or below bitmap position k lands on zoomed position Trunc(k × factor)
// and each zoomed position shows the first bitmap position landing on it.
// Positions past the bitmap show its last pixel.
void BuildTable(TPxImageView::TConversionTable& table, double zoom, int visible, int bitmapSize) {
  const double factor = zoom / 100.0, inverse = 100.0 / zoom;
  const int64_t displayed = Round(static_cast<long double>(bitmapSize) * factor);
  const auto zoomedCount = static_cast<size_t>(displayed + visible + 2);
  const int last = std::max(bitmapSize - 1, 0);
  table.ZoomedToBitmap.assign(zoomedCount, last);
  table.BitmapToZoomed.assign(static_cast<size_t>(std::max(bitmapSize, 0)), 0);
  if (bitmapSize > 0) {
    if (zoom > 100) {
      int previous = -1;
      for (size_t j = 0; j < zoomedCount; ++j) {
        const int k = static_cast<int>(std::min<int64_t>(TruncMul(inverse, static_cast<int64_t>(j)), last));
        table.ZoomedToBitmap[j] = k;
        if (k != previous) table.BitmapToZoomed[static_cast<size_t>(k)] = static_cast<int>(j);
        previous = k;
      }
    } else {
      int64_t previous = -1;
      for (int k = 0; k < bitmapSize; ++k) {
        const int64_t j = TruncMul(factor, k);
        table.BitmapToZoomed[static_cast<size_t>(k)] = static_cast<int>(j);
        if (j != previous && j < static_cast<int64_t>(zoomedCount)) table.ZoomedToBitmap[static_cast<size_t>(j)] = k;
        previous = j;
      }
    }
  }
  table.Zoom = zoom;
  table.Visible = visible;
  table.BitmapSize = bitmapSize;
}

}  // namespace

int TPxImageView::TConversionTable::ToBitmap(int64_t zoomed) const {
  if (ZoomedToBitmap.empty()) return 0;
  const auto index = std::clamp<int64_t>(zoomed, 0, static_cast<int64_t>(ZoomedToBitmap.size()) - 1);
  return ZoomedToBitmap[static_cast<size_t>(index)];
}

const TPxImageView::TConversionTable& TPxImageView::ConversionTable(TScrollBarKind axis) const {
  const TAxisState& state = axes_[axis];
  TConversionTable& table = tables_[axis];
  const int size = BitmapSize(axis);
  if (table.Zoom != state.zoom || table.Visible != state.visible || table.BitmapSize != size)
    BuildTable(table, state.zoom, state.visible, size);
  return table;
}

const TPxImageView::TConversionTable& TPxImageView::DeviceConversionTable(TScrollBarKind axis) const {
  if (Device().IsIdentity()) return ConversionTable(axis);
  const TAxisState state = DeviceAxis(axis);
  TConversionTable& table = deviceTables_[axis];
  const int size = BitmapSize(axis);
  if (table.Zoom != state.zoom || table.Visible != state.visible || table.BitmapSize != size)
    BuildTable(table, state.zoom, state.visible, size);
  return table;
}

TPxImageView::TAxisState TPxImageView::DeviceAxis(TScrollBarKind axis) const {
  const TAxisState& logical = axes_[axis];
  const TDeviceScale& device = Device();
  if (device.IsIdentity()) return logical;
  TAxisState state = logical;
  // A product that misses a round value by rounding noise (100 / 1.75 × 1.75)
  // is taken as that value, so that it maps one page pixel to one device
  // pixel where the figures say so.
  state.zoom = std::round(logical.zoom * device.Ratio * 1e9) / 1e9;
  state.factor = state.zoom / 100.0;
  state.inverse = 100.0 / state.zoom;
  state.scroll = device.Edge(logical.scroll);
  state.margin = device.Edge(logical.margin);
  state.visible = device.Edge(int64_t{logical.margin} + logical.visible) - state.margin;
  state.displayed = ClampToInt(Round(static_cast<long double>(BitmapSize(axis)) * state.factor));
  return state;
}

TRect TPxImageView::DeviceVisibleBitmapRect() const {
  const TAxisState x = DeviceAxis(sbHorizontal), y = DeviceAxis(sbVertical);
  return TRect{x.margin, y.margin, x.margin + x.visible, y.margin + y.visible};
}

// The first bitmap position in view and how many are in view, from the
// scroll offset and the visible extent in proportion to the displayed size.
TPxImageView::TVisibleSpan TPxImageView::VisibleSpan(const TAxisState& state, int size) {
  if (state.displayed <= 0 || size <= 0) return TVisibleSpan{};
  TVisibleSpan span;
  span.first = ClampToInt(Round(static_cast<long double>(state.scroll) * size / state.displayed));
  span.count = ClampToInt(Round(static_cast<long double>(state.visible) * size / state.displayed));
  if (span.first + static_cast<int64_t>(span.count) > size) span.count = std::max(size - span.first, 0);
  // Enlarged pixels may leave part of the last one in view.
  if (state.zoom > 100 && TruncMul(state.factor, span.count) < state.visible && span.first + span.count < size)
    ++span.count;
  return span;
}

int TPxImageView::ToBitmap(const TAxisState& state, const TConversionTable& table, int size, int client) {
  const int64_t d = int64_t{client} - state.margin;
  if (d >= 0 && d < state.visible) return table.ToBitmap(state.scroll + d);
  return ClampToInt(Trunc(static_cast<long double>(d) * state.inverse + VisibleSpan(state, size).first));
}

int TPxImageView::ToClient(const TAxisState& state, const TConversionTable& table, int size, int position) {
  const TVisibleSpan span = VisibleSpan(state, size);
  if (position >= span.first && position - span.first < span.count)
    return table.BitmapToZoomed[static_cast<size_t>(position)] - state.scroll + state.margin;
  const int64_t scrolled = Round(static_cast<long double>(state.scroll) * state.inverse);
  return ClampToInt(Round((static_cast<long double>(position) - scrolled) * state.factor + state.margin));
}

int TPxImageView::ScreenToBitmap(TScrollBarKind axis, int client) const {
  return ToBitmap(axes_[axis], ConversionTable(axis), BitmapSize(axis), client);
}

int TPxImageView::BitmapToScreen(TScrollBarKind axis, int position) const {
  return ToClient(axes_[axis], ConversionTable(axis), BitmapSize(axis), position);
}

int TPxImageView::BitmapToDevice(TScrollBarKind axis, int position) const {
  return ToClient(DeviceAxis(axis), DeviceConversionTable(axis), BitmapSize(axis), position);
}

}  // namespace quill
