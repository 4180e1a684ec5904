#pragma once
// TPxMultiIO: the multi-image input/output object of a palette. Attached to
// a TPxMultiView it reads picture files into the palette and keeps one
// parameter record (TIOParamsVals) per entry, at the entry's index, in step
// with the palette's inserts, deletes, moves and swaps.
//
// Reading lives in pxmultiio_read.cpp (with TPxReadAhead, which reads a
// list of files with their pictures decoded on other threads), writing the
// PDF document in pxmultiio_pdf.cpp.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/pxioparams.h"
#include "output/pdf/pdfsizeestimate.h"
#include "output/pxprint.h"

namespace quill {

class TPxMultiView;
class TPdfOutStream;

// A multi-frame file of which not every frame was read because the image
// store's folder had no room for more: the frames stored and the frames the
// file holds (as far as its reader could tell).
struct TPxShortRead {
  int Stored = 0;
  int Frames = 0;
  friend bool operator==(const TPxShortRead&, const TPxShortRead&) = default;
};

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

  // Writes every entry of the attached palette, in palette order, as one PDF
  // document into `fileName`, each page laid out by its record's PDF fields
  // (the Info strings come from entry 0). Clears Aborting first; setting it
  // from OnProgress ends the document after that page. An empty palette
  // leaves an empty file. The file is replaced only once the document is
  // complete: on an error it is as it was. Errors read
  //   Cannot create file "<fileName>". <reason>
  void WritePdfFile(const std::string& fileName);
  // The same onto a stream, from its current position; an empty palette
  // writes nothing.
  void WritePdfStream(TPdfOutStream& stream);
  // About how large that document would be with each page compression,
  // sampled from the pages as they are now.
  TPdfSizeEstimate EstimatePdfSize();
  // A colour every PDF page is filled with before its image, edge to edge;
  // none by default, and the pages hold their images alone.
  void SetPdfPageFill(std::optional<TColor> colour) { pdfPageFill_ = colour; }
  std::optional<TColor> PdfPageFill() const { return pdfPageFill_; }

  // While the frames of a multi-frame file are being read: how many frames
  // the file holds (for a film, an estimate); 0 otherwise. OnProgress then
  // tells the percentage of its frames read.
  int LoadingFrames() const { return loadingFrames_; }
  void SetLoadingFrames(int frames) { loadingFrames_ = frames; }
  // True while a film's frames are being read.
  bool LoadingFilm() const { return loadingFilm_; }
  void SetLoadingFilm(bool on) { loadingFilm_ = on; }

  // Set when the last read could not read the file at all.
  bool Aborting() const { return aborting_; }
  void SetAborting(bool on) { aborting_ = on; }
  // Set when the last read kept only the frames of the file that the image
  // store's folder had room for; cleared when a read starts.
  const std::optional<TPxShortRead>& ShortRead() const { return shortRead_; }
  void SetShortRead(std::optional<TPxShortRead> read) { shortRead_ = read; }

  // Raised with the percentage of frames read or pages written, and at the
  // end of a read or a write.
  TProgressEvent OnProgress;
  TNotifyEvent OnFinishWork;

  // Prints entry `index` on `canvas` (the running print job's canvas when
  // null) as PrintImage does (output/pxprint.h): margins, width and height
  // in inches. The entry's image is checked out of the attached palette for
  // the time of printing and checked back in, also when printing fails.
  // An index out of range, an entry without image or no palette print
  // nothing. Lives in pxmultiio_print.cpp.
  void PrintPageImage(int index, TPrintCanvas* canvas, double marginLeft, double marginTop,
                      double marginRight, double marginBottom, PrintVerticalPosition vertical,
                      PrintHorizontalPosition horizontal, PrintSizeMode size, double givenWidth,
                      double givenHeight, double gamma);

  // Applies one change of the palette to the records (kinds of
  // palettes/pxmultiview.h: insert at i, delete at i, move i to j, swap i
  // and j). The palette calls it through its change listeners.
  void FollowChange(int kind, const std::vector<int>& indexes);

  // A picture decoded ahead of its turn by TPxReadAhead.
  struct TDecoded;

 private:
  friend class TPxReadAhead;
  void Detach();
  // InsertFromFile, with the file's picture already decoded when `decoded`
  // is given (see TPxReadAhead).
  void InsertFile(const std::string& fileName, TDecoded* decoded);
  // The record a new entry appended now would start with.
  TIOParamsVals NextRecord() const;

  TPxMultiView* view_ = nullptr;
  std::vector<std::unique_ptr<TIOParamsVals>> params_;
  bool aborting_ = false;
  std::optional<TPxShortRead> shortRead_;
  std::optional<TColor> pdfPageFill_;
  int loadingFrames_ = 0;
  bool loadingFilm_ = false;
};

// Reads a list of files into the palette of a TPxMultiIO one after another,
// exactly as InsertFromFile would read each of them then, while the
// pictures of the next files are decoded on other threads. The caller
// inserts the files in their order, doing what it likes between two (the
// palette may change meanwhile: a picture is decoded again, in turn, if its
// entry would not start as it was decoded for). Files of one picture in the
// formats whose decoders may run on any thread are decoded ahead; the
// others (several frames, films, metafiles, camera raw, HD Photo) are read
// in turn. At most `threads` files are read ahead of the one inserted.
class TPxReadAhead {
 public:
  TPxReadAhead(TPxMultiIO& io, std::vector<std::string> fileNames, int threads);
  // Waits for the decodings under way and drops them; it does not touch the
  // palette, which may be gone by then.
  ~TPxReadAhead();
  TPxReadAhead(const TPxReadAhead&) = delete;
  TPxReadAhead& operator=(const TPxReadAhead&) = delete;

  bool AtEnd() const { return next_ >= fileNames_.size(); }
  // The file the next InsertNext reads.
  const std::string& NextFile() const { return fileNames_[next_]; }
  // Reads NextFile into the palette as InsertFromFile does, and moves on.
  void InsertNext();

 private:
  struct TPending;
  void ReadAhead();

  TPxMultiIO& io_;
  std::vector<std::string> fileNames_;
  size_t threads_;
  size_t next_ = 0;
  std::deque<std::unique_ptr<TPending>> pending_;  // files next_, next_ + 1, ...
};

}  // namespace quill
