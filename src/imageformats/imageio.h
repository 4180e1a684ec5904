#pragma once
// TPxImageIO: reads one picture (frame, page or image ImageIndex of its
// parameters) from a file into its bitmap, filling its parameters. Failure
// does not throw: it sets the aborting flag, and the bitmap is then empty.
#include <functional>
#include <string>

#include "common/pxbitmap.h"
#include "common/pxioparams.h"
#include "imageformats/readstream.h"

namespace quill {

class TPxImageIO {
 public:
  TPxImageIO();
  TPxImageIO(const TPxImageIO&) = delete;
  TPxImageIO& operator=(const TPxImageIO&) = delete;

  // The bitmap reading fills: the I/O's own, or one set by the caller (not
  // owned; null returns to the own bitmap).
  TPxBitmap& Bitmap() { return *bitmap_; }
  void SetBitmap(TPxBitmap* bitmap) { bitmap_ = bitmap ? bitmap : &own_; }

  TIOParamsVals& Params() { return params_; }
  const TIOParamsVals& Params() const { return params_; }

  // The colour behind a picture; a GIF's background colour replaces it.
  TColor Background() const { return background_; }
  void SetBackground(TColor color) { background_ = color; }

  // Set when the last read failed; cleared when a read starts.
  bool Aborting() const { return aborting_; }
  void SetAborting(bool aborting) { aborting_ = aborting; }

  // Reads the file in the format `fileType`; with 0 the file test names the
  // format, else the extension does. Returns !Aborting().
  bool LoadFromFile(const std::string& fileName, int32_t fileType = 0);
  // Reads a stream in the format `fileType` (0: found by the content test).
  bool LoadFromStream(TPxReadStream& stream, int32_t fileType = 0);

 private:
  bool Decode(TPxReadStream& stream, int32_t fileType);

  TPxBitmap own_;
  TPxBitmap* bitmap_ = &own_;
  TIOParamsVals params_;
  TColor background_ = clWhite;
  bool aborting_ = false;
};

}  // namespace quill
