// TPxMultiIO: reading picture files into the attached palette. The format is
// found by the file test, then by the extension; multi-frame formats go
// through one shared loop, everything else through the single-image read.
#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/numbers.h"
#include "common/picturehash.h"
#include "imageformats/imageio.h"
#include "imageformats/registry.h"
#include "imageformats/video.h"
#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"
#include "palettes/pxoriginalfile.h"
#include "palettes/pxplaceholder.h"
#include "platform/control/controlhost.h"

namespace quill {

namespace {

// How a file is read: its frames one by one (the registry row's frames
// column), as a film, or as one picture.
enum class TLoader { Single, Frames, Avi, Video };

// The loader for the format `code`, and in `row` its registry row.
TLoader LoaderOfCode(int32_t code, const TPxFileFormatInfo*& row) {
  if (code == ioAVI) return TLoader::Avi;
  row = FileFormatInfo(code);
  return row && row->Frames ? TLoader::Frames : TLoader::Single;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsBlank(const std::string& name) {
  return std::all_of(name.begin(), name.end(), [](unsigned char c) { return c <= ' '; });
}

// How the shared loop ends: after the number of frames the file holds, or
// (for films, whose count is an estimate) when no frame is left. Films also
// grow the store for all their frames before the loop, and watch its room
// themselves as they go.
enum class TFrameCount { FromFile, Estimate };

// The room the image store's folder has for the frames of one file, taken
// when the file's reading starts: each frame's block is counted off it, and a
// frame whose block no longer fits is not stored. Without a figure for the
// room nothing is counted.
class TFrameRoom {
 public:
  explicit TFrameRoom(const TPxVirtualImageList& store) : left_(store.FreeSpace()) {}
  // Counts nothing: for a loader that has set the store's room aside itself.
  TFrameRoom() = default;
  // Counts the frame's block off the room; false when it does not fit.
  bool Take(const TPxBitmap& frame) {
    if (!left_) return true;
    const uint64_t block = TPxVirtualImageList::RequiredBlockSize(frame);
    if (block > *left_) return false;
    *left_ -= block;
    return true;
  }

 private:
  std::optional<uint64_t> left_;
};

// Tells the I/O that a multi-frame read is under way while it lives.
class TReadingFrames {
 public:
  TReadingFrames(TPxMultiIO& io, int frames) : io_(io) { io_.SetLoadingFrames(frames); }
  ~TReadingFrames() { io_.SetLoadingFrames(0); }
  TReadingFrames(const TReadingFrames&) = delete;
  TReadingFrames& operator=(const TReadingFrames&) = delete;

 private:
  TPxMultiIO& io_;
};

// The shared loop of the multi-frame loaders: every frame of the file, read
// in one pass, becomes an entry at the insertion point, in order; each is
// stored before the next is decoded. A frame that fails ends the loop and
// loses only its own entry. So does a frame for which the store's folder
// has no room left: the frames before it stay, and the I/O tells how many of
// the file's frames were kept (ShortRead). Between frames the palette's host
// is asked whether Esc was pressed, which ends the loop there, keeping the
// frames read; OnProgress follows the frames.
void LoadFrames(TPxMultiIO& io, TPxMultiView& view, const std::string& fileName, int32_t fileType,
                TPxFrameReader* frames, TFrameCount count = TFrameCount::FromFile) {
  const int n = frames ? frames->FrameCount() : 0;
  const TReadingFrames reading(io, n);
  view.LockUpdate();
  TFrameRoom room = count == TFrameCount::Estimate ? TFrameRoom() : TFrameRoom(view.ImageStore());
  IControlHost* host = view.Host();
  int p = view.SelectedIndex() == -1 ? view.EntryCount() : view.SelectedIndex();
  const bool gif = fileType == ioGIF;
  // Animations whose frames carry their own display times.
  const bool timed = gif || fileType == ioWEBP;
  int previousDelay = 100;
  int stored = 0;
  for (int j = 0; n > 0; ++j) {
    view.InsertEntry(p);
    TIOParamsVals* params = io.EntryParams(p);
    TIOParamsVals frame = params ? *params : TIOParamsVals{};
    frame.ImageIndex = j;
    TPxBitmap bitmap;
    bool ok = false;
    try {
      ok = frames->ReadNext(bitmap, frame) && !bitmap.IsEmpty();
    } catch (...) {
      ok = false;
    }
    if (!ok) {
      view.RemoveEntry(p);
      break;
    }
    if (!room.Take(bitmap)) {
      view.RemoveEntry(p);
      io.SetShortRead(TPxShortRead{stored, std::max(n, j + 1)});
      break;
    }
    frame.Width = bitmap.Width();
    frame.Height = bitmap.Height();
    frame.FileType = fileType;
    frame.FileName = fileName;
    if (params) *params = frame;
    try {
      // Written to the store in the background while the next frame decodes.
      view.StoreBitmap(p, std::move(bitmap));
    } catch (...) {
      // The store could not take it (disk full): the entry goes, the frames
      // before it stay.
      view.RemoveEntry(p);
      break;
    }
    int delay = 100;
    if (timed) {
      // Delays are in hundredths of a second; a frame of delay 0 keeps the
      // delay of the one before it.
      delay = frame.GifDelayTime > 0 ? 10 * frame.GifDelayTime : previousDelay;
      previousDelay = delay;
    }
    if (gif) view.SetEntryBackground(p, frame.BackgroundColor);
    view.SetEntryDelay(p, delay);
    ++stored;
    if (io.OnProgress)
      io.OnProgress(&io, static_cast<int>(std::min<int64_t>(99, Trunc(static_cast<double>(j) * 100 / n))));
    ++p;
    if (count == TFrameCount::FromFile && j + 1 >= n) break;
    if (host != nullptr && host->EscapePressed()) break;
  }
  // A file none of whose frames could be read counts as unread.
  io.SetAborting(stored == 0);
  view.Update();
  view.UnlockUpdate();
  if (io.OnFinishWork) io.OnFinishWork(&io);
}

// Reads the frames of a file in a multi-frame format into the palette.
void LoadFileFrames(TPxMultiIO& io, TPxMultiView& view, const std::string& fileName, int32_t fileType,
                    TPxFramesOpener open) {
  const std::unique_ptr<TPxReadStream> stream = TPxReadStream::OpenFile(fileName);
  std::unique_ptr<TPxFrameReader> frames;
  if (stream) {
    try {
      frames = open(*stream);
    } catch (...) {
      frames.reset();
    }
  }
  LoadFrames(io, view, fileName, fileType, frames.get());
}

// Nothing is added and the read counts as failed, without a message.
void LoadNothing(TPxMultiIO& io) {
  io.SetAborting(true);
  if (io.OnFinishWork) io.OnFinishWork(&io);
}

// The frames of a film: as many as the file says, and past that while the
// store's folder keeps room for two more frames of the film's size.
class TFilmFrames final : public TPxFrameReader {
 public:
  TFilmFrames(TPxVideoReader& video, const TPxVirtualImageList& store, uint64_t frameBytes)
      : video_(video), store_(store), frameBytes_(frameBytes) {}
  int FrameCount() const override { return video_.FrameCount(); }
  bool ReadNext(TPxBitmap& bitmap, TIOParamsVals& params) override {
    if (next_++ >= FrameCount()) {
      const std::optional<uint64_t> left = store_.FreeSpace();
      if (!left || *left / 2 < frameBytes_) return false;
    }
    if (!video_.ReadFrame(bitmap)) return false;
    params.ImageCount = FrameCount();
    params.DpiX = 300;
    params.DpiY = 300;
    return true;
  }

 private:
  TPxVideoReader& video_;
  const TPxVirtualImageList& store_;
  uint64_t frameBytes_;
  int next_ = 0;
};

// Video files (AVI, and every file nothing else reads): every frame of the
// first video stream becomes an entry, 300 dots per inch. A file the library
// cannot open, or without a duration, adds nothing. A film whose frame
// count (the file's, or its duration times its frame rate) would not fit in
// the room left for the palette's image store adds nothing either; otherwise
// the store is grown for all of it at once.
void LoadVideo(TPxMultiIO& io, TPxMultiView& view, const std::string& fileName, int32_t fileType) {
  const std::unique_ptr<TPxReadStream> stream = TPxReadStream::OpenFile(fileName);
  TPxVideoReader video;
  if (!stream || video.Open(*stream) != TPxVideoOpen::Ready) return LoadNothing(io);
  const int n = video.FrameCount();
  const int width = video.Width(), height = video.Height();
  if (!AcceptImageSize(width, height)) return LoadNothing(io);
  const long double need = static_cast<long double>(RowStride(width, 24)) * height * n;
  const std::optional<uint64_t> room = view.ImageStore().FreeSpace();
  if (!room || need > static_cast<long double>(*room)) return LoadNothing(io);
  try {
    view.ImageStore().Reserve(width, height, n, 24);
  } catch (...) {
    return LoadNothing(io);
  }
  TFilmFrames frames(video, view.ImageStore(), RowStride(width, 24) * static_cast<uint64_t>(height));
  io.SetLoadingFilm(true);
  struct TFilmEnd {
    TPxMultiIO& io;
    ~TFilmEnd() { io.SetLoadingFilm(false); }
  } end{io};
  LoadFrames(io, view, fileName, fileType, &frames, TFrameCount::Estimate);
}

// The formats whose pixels come from the file's bytes alone, read the same
// way by this loader and by a decoding of those bytes (album/pictures.h):
// no background, frame or name takes part.
bool PixelsFromBytesAlone(int32_t fileType) { return fileType == ioJPEG || fileType == ioPNG; }

// The record of the file a picture was read from when the file was the same
// before and after the read, else null.
std::shared_ptr<const TPxOriginalFile> OriginalOf(const std::string& fileName, int32_t fileType, const TPxBitmap& picture,
                                                  const std::optional<platform::TFileIdentity>& before) {
  if (!before || !PixelsFromBytesAlone(fileType)) return nullptr;
  if (platform::IdentityOfFile(fileName) != before) return nullptr;
  return std::make_shared<const TPxOriginalFile>(TPxOriginalFile{fileName, *before, PictureHash(picture)});
}

// The single-image read into a new entry; a file that cannot be decoded keeps
// its entry with the placeholder picture.
void LoadSingle(TPxMultiIO& io, TPxMultiView& view, const std::string& fileName) {
  const int k = view.SelectedIndex() == -1 ? view.EntryCount() : view.SelectedIndex();
  view.InsertEntry(k);
  TPxImageIO reader;
  TPxBitmap bitmap;
  reader.SetBitmap(&bitmap);
  if (const TIOParamsVals* params = io.EntryParams(k)) reader.Params() = *params;
  reader.SetBackground(view.EntryBackground(k));
  reader.Params().ImageIndex = 0;
  reader.Params().JpegScale = 1;
  reader.Params().IsNativePixelFormat = false;
  const std::optional<platform::TFileIdentity> before = platform::IdentityOfFile(fileName);
  const bool ok = reader.LoadFromFile(fileName);
  std::shared_ptr<const TPxOriginalFile> original = ok ? OriginalOf(fileName, reader.Params().FileType, bitmap, before) : nullptr;
  if (!ok) DrawPlaceholder(bitmap, view.ThumbWidth(), view.ThumbHeight());
  io.SetAborting(!ok);
  reader.Params().FileName = fileName;
  if (TIOParamsVals* params = io.EntryParams(k)) *params = reader.Params();
  view.SetEntryBackground(k, reader.Background());
  view.StoreBitmap(k, std::move(bitmap));
  view.SetEntryOriginal(k, std::move(original));
  view.DropThumbnail(k);
  view.Update();
  if (io.OnFinishWork) io.OnFinishWork(&io);
}

}  // namespace

void TPxMultiIO::InsertFromFile(const std::string& fileName) {
  aborting_ = false;
  shortRead_.reset();
  if (view_ == nullptr) {
    aborting_ = true;
    return;
  }
  const int32_t code = FindFileFormat(fileName);
  const TPxFileFormatInfo* row = nullptr;
  TLoader loader = LoaderOfCode(code, row);
  // The extension decides only what the content could not: a file whose
  // content names a readable format is read as that format whatever its
  // name (a camera-raw file named .tif, a JPEG named .gif).
  const bool contentDecides = row && row->ReadAble;
  if (loader == TLoader::Single && !contentDecides) {
    if (IsBlank(fileName)) {
      aborting_ = true;
      return;
    }
    const std::string ext = Lower(ExtractFileExt(fileName));
    row = FileFormatByExtension(ext);
    if (row && row->Frames)
      loader = TLoader::Frames;
    else if (ext == "avi")
      loader = TLoader::Avi;
    else if (!row || !row->ReadAble)
      loader = TLoader::Video;
  }
  switch (loader) {
    case TLoader::Frames: LoadFileFrames(*this, *view_, fileName, row->FileType, row->Frames); break;
    case TLoader::Avi: LoadVideo(*this, *view_, fileName, ioAVI); break;
    case TLoader::Video: LoadVideo(*this, *view_, fileName, 0); break;
    case TLoader::Single: LoadSingle(*this, *view_, fileName); break;
  }
}

}  // namespace quill
