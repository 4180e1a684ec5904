#pragma once
// TPxMultiIO: the multi-image input/output object of a palette. Attached to
// a TPxMultiView it reads picture files into the palette and keeps one
// parameter record (TIOParamsVals) per entry, at the entry's index, in step
// with the palette's inserts, deletes, moves and swaps.
//
// Reading lives in pxmultiio_read.cpp.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/pxioparams.h"

namespace quill {

class TPxMultiView;

class TPxMultiIO {
 public:
  using TProgressEvent = std::function<void(TPxMultiIO* sender, int percent)>;
  using TNotifyEvent = std::function<void(TPxMultiIO* sender)>;

  // A multi-image I/O attached to `view` (or to none).
  explicit TPxMultiIO(TPxMultiView* view = nullptr);
  ~TPxMultiIO();
  TPxMultiIO(const TPxMultiIO&) = delete;
  TPxMultiIO& operator=(const TPxMultiIO&) = delete;

  // The palette this object reads into and keeps records for. Attaching
  // appends default records until there is one per entry, and from then on
  // follows the palette's changes; the palette must outlive the attachment.
  TPxMultiView* AttachedMView() const { return view_; }
  void SetAttachedMView(TPxMultiView* view);

  // The record of entry `index`; null outside the list.
  TIOParamsVals* EntryParams(int index);
  int ParamsCount() const { return static_cast<int>(params_.size()); }

  // Reads every frame of the file into new entries of the attached palette,
  // inserted at its SelectedIndex (appended when that is -1), then updates
  // it. Failure sets Aborting instead of raising.
  void InsertFromFile(const std::string& fileName);

  // Set when the last read could not read the file at all.
  bool Aborting() const { return aborting_; }
  void SetAborting(bool on) { aborting_ = on; }

  // Raised with the percentage of frames read, and at the end of a read.
  TProgressEvent OnProgress;
  TNotifyEvent OnFinishWork;

  // Applies one change of the palette to the records (kinds of
  // palettes/pxmultiview.h: insert at i, delete at i, move i to j, swap i
  // and j). The palette calls it through its change listeners.
  void FollowChange(int kind, const std::vector<int>& indexes);

 private:
  void Detach();

  TPxMultiView* view_ = nullptr;
  std::vector<std::unique_ptr<TIOParamsVals>> params_;
  bool aborting_ = false;
};

}  // namespace quill
