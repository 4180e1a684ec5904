// TPxMultiIO: attaching to a palette and keeping one parameter record per
// entry in step with it.
#include "palettes/pxmultiio.h"

#include <utility>

#include "palettes/pxmultiview.h"

namespace quill {

TPxMultiIO::TPxMultiIO(TPxMultiView* view) { SetAttachedMView(view); }

// Removes the palette's listener, so the palette never calls FollowChange on a destroyed object.
TPxMultiIO::~TPxMultiIO() { Detach(); }

void TPxMultiIO::Detach() {
  if (view_ != nullptr) view_->RemoveChangeListeners(this);
  view_ = nullptr;
}

// Attaching a different palette first drops the old one's listener. Records are only ever added
// here, so extra records left from an earlier palette stay.
void TPxMultiIO::SetAttachedMView(TPxMultiView* view) {
  if (view == view_) return;
  Detach();
  view_ = view;
  if (view_ == nullptr) return;
  while (ParamsCount() < view_->EntryCount()) params_.push_back(std::make_unique<TIOParamsVals>());
  // The listener is registered under this, which is the key Detach removes it by.
  view_->AddChangeListener([this](int kind, const std::vector<int>& indexes) { FollowChange(kind, indexes); }, this);
}

TIOParamsVals* TPxMultiIO::EntryParams(int index) {
  if (index < 0 || index >= ParamsCount()) return nullptr;
  return params_[static_cast<size_t>(index)].get();
}

void TPxMultiIO::FollowChange(int kind, const std::vector<int>& indexes) {
  if (indexes.empty()) return;
  const int count = ParamsCount();
  const int i = indexes[0];
  switch (kind) {
    case pxmcInsert: {
      if (i < 0) return;
      auto record = std::make_unique<TIOParamsVals>();
      // A new entry writes like its neighbour: the one it displaced, or the
      // last one when it went to the end.
      if (count > 0) record->CopyEncodingOptionsFrom(*params_[static_cast<size_t>(i < count ? i : count - 1)]);
      if (i >= count)
        params_.push_back(std::move(record));
      else
        params_.insert(params_.begin() + i, std::move(record));
      break;
    }
    case pxmcDelete:
      if (i >= 0 && i < count) params_.erase(params_.begin() + i);
      break;
    case pxmcMove: {
      if (indexes.size() < 2) return;
      const int j = indexes[1];
      if (i < 0 || j < 0 || i >= count || i == j) return;
      auto record = std::move(params_[static_cast<size_t>(i)]);
      params_.erase(params_.begin() + i);
      // j counts positions after the removal: with 4 records, moving 0 to 2 leaves the record at
      // index 2. Any j from count on appends.
      if (j >= count)
        params_.push_back(std::move(record));
      else
        params_.insert(params_.begin() + j, std::move(record));
      break;
    }
    case pxmcSwap: {
      if (indexes.size() < 2) return;
      const int j = indexes[1];
      if (i < 0 || j < 0 || i >= count || j >= count) return;
      std::swap(params_[static_cast<size_t>(i)], params_[static_cast<size_t>(j)]);
      break;
    }
    default: break;
  }
}

}  // namespace quill
