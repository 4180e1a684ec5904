// TPxMultiView: construction, properties, captions and the attached MultiIO.
#include "palettes/pxmultiview.h"

#include <algorithm>

#include "palettes/pxmultiio.h"
#include "platform/gui/platformcanvas.h"
#include "platform/gui/unicodetext.h"

namespace quill {

namespace {

// The font a caption starts with when the palette's is not changed: the
// platform's default user-interface font.
TPxFont DefaultCaptionFont() {
  // The same font is built three times, once for each of the top, bottom and info caption fonts,
  // so changing one of them leaves the other two as they are.
  TPxFont font;
  font.LogFont.SetFace("MS Sans Serif");
  font.LogFont.Height = -11;
  font.Color = clWindowText;
  return font;
}

// The height of `text` written in `font`.
int MeasureTextHeight(const TPxFont& font, std::string_view text) {
  // The empty bitmap only gives the canvas something to attach to; nothing is drawn, and the
  // canvas is used just to measure text in the given font.
  TPxBitmap none;
  TPlatformCanvas canvas(none);
  canvas.Font() = font;
  return canvas.TextHeight(text);
}

}  // namespace

// --- TPxMText ---------------------------------------------------------------

TPxMText::TPxMText(TPxMultiView& owner, TPxMTextPosition position, const TPxFont& font, TColor background)
    : owner_(owner), position_(position), font_(font), background_(background) {}

void TPxMText::SetCaption(std::string_view text) {
  // The text is made valid UTF-8 before it is stored, and only then is the owner told, so the
  // owner measures the text as it is kept.
  caption_ = ValidUtf8(text);
  owner_.CaptionChanged(*this);
}

void TPxMText::SetBackground(TColor color) {
  background_ = color;
  owner_.ContentChanged();
}

void TPxMText::SetBackgroundStyle(TBrushStyle style) {
  backgroundStyle_ = style;
  owner_.ContentChanged();
}

void TPxMultiView::ContentChanged() {
  // While the palette is being destroyed, changes are not reported, so that the teardown raises no
  // events.
  if (!destroying_ && OnContentChange) OnContentChange(this);
}

void TPxMultiView::CaptionChanged(const TPxMText& caption) {
  ContentChanged();
  // Info captions never change the gaps above or below the cells; they only cause a repaint.
  if (caption.Position() == pxmtpInfo) {
    Repaint();
    return;
  }
  const int h = MeasureTextHeight(caption.Font(), caption.Caption());
  if (caption.Position() == pxmtpTop) {
    // The gaps only ever grow here: a caption of height 13 raises upperGap_ to at least 15, and a
    // shorter caption later leaves it at 15.
    upperGap_ = std::max(upperGap_, h + 2);
  } else {
    // In the pxmsACD style the bottom caption gets 4 pixels of padding instead of 2, so a height
    // of 13 gives a bottom gap of at least 17.
    bottomGap_ = std::max(bottomGap_, h + (style_ == pxmsACD ? 4 : 2));
  }
  Repaint();
}

// --- construction -----------------------------------------------------------

TPxMultiView::TPxMultiView()
    : topCaptionFont_(DefaultCaptionFont()),
      bottomCaptionFont_(DefaultCaptionFont()),
      infoCaptionFont_(DefaultCaptionFont()) {
  thumbnailShadow_.SetOffsetX(3);
  thumbnailShadow_.SetOffsetY(3);
  // The stores are made here so that they exist from construction on; SetImageCacheSize uses
  // imageStore_ without checking it.
  CreateStores();
}

TPxMultiView::~TPxMultiView() {
  // This is set first so that ContentChanged stays silent for everything the rest of the
  // destructor does.
  destroying_ = true;
  // The MultiIO stops listening before the entries go.
  multiIO_.reset();
  std::lock_guard guard(lock_);
  entries_.clear();
}

void TPxMultiView::CreateStores() {
  // The image store takes the current imageCacheSize_ as its cache limit when it is made; later
  // sizes reach it through SetImageCacheSize.
  imageStore_ = std::make_shared<TPxVirtualImageList>("ILIST");
  imageStore_->SetCacheLimit(imageCacheSize_);
  thumbnailStore_ = std::make_unique<TPxVirtualImageList>("ICACHE");
}

std::unique_ptr<TPxMultiView::TEntry> TPxMultiView::NewEntry() {
  auto entry = std::make_unique<TEntry>();
  // The counter is raised before it is read, so each new entry gets the next id after the last one
  // handed out.
  entry->id = ++lastEntryId_;
  // The entry and its three captions take the palette's background at the moment the entry is
  // made.
  entry->background = Background();
  entry->top = std::make_unique<TPxMText>(*this, pxmtpTop, topCaptionFont_, Background());
  entry->bottom = std::make_unique<TPxMText>(*this, pxmtpBottom, bottomCaptionFont_, Background());
  entry->info = std::make_unique<TPxMText>(*this, pxmtpInfo, infoCaptionFont_, Background());
  return entry;
}

TPxMultiIO& TPxMultiView::MultiIO() {
  // The MultiIO is made on first use. Its progress and finish events are passed on to the view's
  // own events, with the view as the sender.
  if (!multiIO_) {
    multiIO_ = std::make_unique<TPxMultiIO>(this);
    multiIO_->OnProgress = [this](TPxMultiIO*, int percent) {
      if (OnProgress) OnProgress(this, percent);
    };
    multiIO_->OnFinishWork = [this](TPxMultiIO*) {
      if (OnFinishWork) OnFinishWork(this);
    };
  }
  return *multiIO_;
}

void TPxMultiView::Repaint() {
  // No invalidation happens while updateLock_ is nonzero.
  if (updateLock_ == 0) Invalidate();
}

// --- layout properties ------------------------------------------------------

void TPxMultiView::SetThumbWidth(int width) {
  // Widths below 1 become 1, and setting the current value returns without calling Update.
  width = std::max(width, 1);
  if (width == thumbWidth_) return;
  thumbWidth_ = width;
  Update();
}

void TPxMultiView::SetThumbHeight(int height) {
  height = std::max(height, 1);
  if (height == thumbHeight_) return;
  thumbHeight_ = height;
  Update();
}

void TPxMultiView::SetHorizBorder(int border) {
  // Negative borders become 0. A change here calls only LayOut, not Update.
  border = std::max(border, 0);
  if (border == horizBorder_) return;
  horizBorder_ = border;
  LayOut();
}

void TPxMultiView::SetVertBorder(int border) {
  border = std::max(border, 0);
  if (border == vertBorder_) return;
  vertBorder_ = border;
  LayOut();
}

void TPxMultiView::SetUpperGap(int gap) {
  gap = std::max(gap, 0);
  if (gap == upperGap_) return;
  upperGap_ = gap;
  Update();
}

void TPxMultiView::SetBottomGap(int gap) {
  gap = std::max(gap, 0);
  if (gap == bottomGap_) return;
  bottomGap_ = gap;
  Update();
}

void TPxMultiView::SetGridWidth(int cells) {
  // Values below -1 become -1.
  cells = std::max(cells, -1);
  if (cells == gridWidth_) return;
  gridWidth_ = cells;
  LayOut();
}

void TPxMultiView::SetStyle(TPxMultiViewStyle style) {
  if (style == style_) return;
  style_ = style;
  Repaint();
}

void TPxMultiView::SetScrollBars(TScrollStyle bars) {
  if (bars == scrollBars_) return;
  scrollBars_ = bars;
  LayOut();
}

void TPxMultiView::SetImageCacheSize(int size) {
  // The size is clamped to 0 or more and is always passed on to the store, even when it has not
  // changed.
  imageCacheSize_ = std::max(size, 0);
  imageStore_->SetCacheLimit(imageCacheSize_);
}

void TPxMultiView::SetShowCaptions(bool on) {
  if (on == showCaptions_) return;
  showCaptions_ = on;
  Update();
}

void TPxMultiView::SetEnlargeSmallImages(bool on) {
  if (on == enlargeSmallImages_) return;
  enlargeSmallImages_ = on;
  Update();
}

void TPxMultiView::SetThumbnailFilter(TResampleFilter filter) {
  if (filter == thumbnailFilter_) return;
  thumbnailFilter_ = filter;
  Update();
}

void TPxMultiView::SetCacheThumbnails(bool on) {
  if (on == cacheThumbnails_) return;
  cacheThumbnails_ = on;
  Update();
}

// --- drawing properties -----------------------------------------------------

namespace {
template <typename T>
bool Change(T& field, T value) {
  if (field == value) return false;
  field = value;
  return true;
}
}  // namespace

void TPxMultiView::SetThumbnailsBackground(TColor color) {
  if (Change(thumbnailsBackground_, color)) Repaint();
}
void TPxMultiView::SetThumbnailsBackgroundStyle(TPxBackgroundStyle style) {
  if (Change(thumbnailsBackgroundStyle_, style)) Repaint();
}
void TPxMultiView::SetThumbnailsBorderWidth(int width) {
  // The width is clamped before the comparison, so setting -5 when the width is already 0 counts
  // as no change.
  if (Change(thumbnailsBorderWidth_, std::max(width, 0))) Repaint();
}
void TPxMultiView::SetThumbnailsBorderColor(TColor color) {
  if (Change(thumbnailsBorderColor_, color)) Repaint();
}
void TPxMultiView::SetThumbnailsInternalBorder(bool on) {
  if (Change(thumbnailsInternalBorder_, on)) Repaint();
}
void TPxMultiView::SetThumbnailsInternalBorderColor(TColor color) {
  if (Change(thumbnailsInternalBorderColor_, color)) Repaint();
}
void TPxMultiView::SetSelectionWidth(int width) {
  if (Change(selectionWidth_, std::max(width, 0))) Repaint();
}
void TPxMultiView::SetSelectionWidthNoFocus(int width) {
  if (Change(selectionWidthNoFocus_, std::max(width, 0))) Repaint();
}
void TPxMultiView::SetSelectionColor(TColor color) {
  if (Change(selectionColor_, color)) Repaint();
}
void TPxMultiView::SetVisibleSelection(bool on) {
  if (Change(visibleSelection_, on)) Repaint();
}
void TPxMultiView::SetSmoothSelection(bool on) {
  if (Change(smoothSelection_, on)) Repaint();
}
void TPxMultiView::SetEnableMultiSelect(bool on) {
  if (!Change(enableMultiSelect_, on)) return;
  // With multi-select turned off, the selection shrinks to the current entry, or becomes empty
  // when selectedIndex_ is -1.
  if (!on) {
    // Only the current entry stays selected.
    multiSelection_.clear();
    if (selectedIndex_ >= 0) multiSelection_.push_back(selectedIndex_);
  }
  Repaint();
}
void TPxMultiView::SetEnableAlphaChannel(bool on) {
  if (Change(enableAlpha_, on)) Update();
}
void TPxMultiView::SetDrawImageBackground(bool on) {
  if (Change(drawImageBackground_, on)) Repaint();
}
void TPxMultiView::SetFillThumbnailCells(bool on) {
  if (Change(fillThumbnailCells_, on)) Repaint();
}
void TPxMultiView::SetBackgroundStyle(TPxBackgroundStyle style) {
  if (!Change(backgroundStyle_, style)) return;
  // The cached background depends on the style, so it is dropped before repainting.
  backgroundCache_.Free();
  Repaint();
}

void TPxMultiView::SetBackground(TColor color) {
  // The cache is dropped and the layout redone on every call, even when the colour is the same.
  backgroundCache_.Free();
  TPxView::SetBackground(color);
  LayOut();
}

void TPxMultiView::SetWallPaper(const TPxBitmap& picture) {
  // The wallpaper setters have no equality check: each call drops the background cache and
  // repaints.
  backgroundCache_.Free();
  wallPaper_.SetPicture(picture);
  Repaint();
}

void TPxMultiView::SetDenseWallPaper(int density, const TPxBitmap& picture) {
  backgroundCache_.Free();
  wallPaper_.SetDenseCopy(density, picture);
  Repaint();
}

void TPxMultiView::SetWallPaperStyle(TPxWallPaperStyle style) {
  if (!Change(wallPaperStyle_, style)) return;
  backgroundCache_.Free();
  Repaint();
}

}  // namespace quill
