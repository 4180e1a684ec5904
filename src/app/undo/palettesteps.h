#pragma once
// The palettes' part of the work's history. TPaletteRecorder keeps, for one
// palette, the order of its entries (by EntryId) and the captions of each
// as the last step left them; at a checkpoint it records what changed as a
// step: the order before and after, the captions that changed, and the
// entries that left the palette, held whole (their images stay in the
// palette's store, nothing is copied) so that an undo puts them back.
//
// Entries leave a palette through Take, never by being removed, so that
// the step can hold them. Adding, moving, replacing (an entry out, a new one
// in its place) and renumbering all come down to the same two sides.
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/undo/workhistory.h"
#include "palettes/pxmultiview.h"

namespace quill {

struct TCaptionLook {
  std::string Text;
  TColor Background = clWhite;
  TBrushStyle Style = bsSolid;
  friend bool operator==(const TCaptionLook&, const TCaptionLook&) = default;
};

// How an entry is captioned.
struct TEntryLook {
  TCaptionLook Top, Bottom, Info;
  friend bool operator==(const TEntryLook&, const TEntryLook&) = default;
};

struct TPaletteChange {
  std::vector<uint64_t> OrderBefore, OrderAfter;
  // The captions of the entries whose captions changed, on each side.
  std::map<uint64_t, TEntryLook> LooksBefore, LooksAfter;
  // The entries out of the palette on the side in effect: those added,
  // while the step is undone; those taken out, while it is done.
  std::map<uint64_t, std::unique_ptr<TPxMultiView::TTakenEntry>> Out;

  bool Empty() const { return OrderBefore == OrderAfter && LooksBefore == LooksAfter; }
  int Added() const;
  int Removed() const;
  // The bytes of the images held out of the palette.
  uint64_t HeldBytes() const;
};

class TPaletteRecorder {
 public:
  // `noun` names an entry in the steps' names: "Image", "Page".
  TPaletteRecorder(TPxMultiView& palette, QString noun);

  TPxMultiView& Palette() const { return palette_; }
  // The palette as it is now becomes what the next step starts from;
  // entries taken and not yet recorded are let go.
  void Reset();
  // Takes the entry at `index` out of the palette, kept for the next step.
  void Take(int index);
  // What changed since the last call, as a change (empty when nothing
  // did); what the palette is now becomes the start of the next.
  TPaletteChange Record();
  // "Add Image", "Add 3 Images", "Remove 4 Pages", "Move Page", "Move 2
  // Pages", "Replace Page 2", or "Change <noun>s".
  QString Describe(const TPaletteChange& change) const;
  // Puts the palette as one side of the change says; the entries it puts
  // back or moves are selected.
  void Apply(TPaletteChange& change, bool after);

 private:
  struct TSide {
    std::vector<uint64_t> Order;
    std::map<uint64_t, TEntryLook> Looks;
  };
  TSide Capture() const;
  TEntryLook LookOf(int index) const;
  void SetLook(int index, const TEntryLook& look);

  TPxMultiView& palette_;
  QString noun_;
  TSide recorded_;
  std::map<uint64_t, std::unique_ptr<TPxMultiView::TTakenEntry>> taken_;
};

class TPaletteStep : public TWorkStep {
 public:
  TPaletteStep(TPaletteRecorder& recorder, TPaletteChange change, const QString& name)
      : TWorkStep(name), recorder_(recorder), change_(std::move(change)) {}
  const TPaletteChange& Change() const { return change_; }
  uint64_t HeldBytes() const override { return change_.HeldBytes(); }

 protected:
  void Redo() override { recorder_.Apply(change_, true); }
  void Undo() override { recorder_.Apply(change_, false); }
  void Release() override { change_ = TPaletteChange{}; }

 private:
  TPaletteRecorder& recorder_;
  TPaletteChange change_;
};

}  // namespace quill
