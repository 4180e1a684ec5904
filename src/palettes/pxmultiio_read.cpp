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
#include "palettes/codecs/pxdicomcodec.h"
#include "palettes/codecs/pxgifcodec.h"
#include "palettes/codecs/pxheifcodec.h"
#include "palettes/codecs/pxjxlcodec.h"
#include "palettes/codecs/pxwebpcodec.h"
#include "palettes/codecs/pxicocodec.h"
#include "palettes/codecs/pxpcxcodec.h"
#include "palettes/codecs/pxtiffcodec.h"
#include "palettes/codecs/pxvideocodec.h"
#include "palettes/pximageformats.h"
#include "palettes/pximageio.h"
#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"
#include "palettes/pxplaceholder.h"

namespace quill {

namespace {

enum class TLoader { Single, Tiff, Gif, Icon, Dcx, Dicom, Avi, Video, Heif, Avif, Webp, Jxl };

TLoader LoaderOfCode(int32_t code) {
  switch (code) {
    case ioTIFF: return TLoader::Tiff;
    case ioGIF: return TLoader::Gif;
    case ioICO: return TLoader::Icon;
    case ioAVI: return TLoader::Avi;
    case ioDCX: return TLoader::Dcx;
    case ioDICOM: return TLoader::Dicom;
    // Today's photographs: several images or frames per file.
    case ioHEIF: return TLoader::Heif;
    case ioAVIF: return TLoader::Avif;
    case ioWEBP: return TLoader::Webp;
    case ioJXL: return TLoader::Jxl;
    default: return TLoader::Single;
  }
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsBlank(const std::string& name) {
  return std::all_of(name.begin(), name.end(), [](unsigned char c) { return c <= ' '; });
}

// Decodes frame j of the file into `bitmap` and its reading fields into
// `frame` (ImageCount among them); false when the frame cannot be read.
using TFrameDecoder = std::function<bool(int j, TPxBitmap& bitmap, TIOParamsVals& frame)>;

// How the shared loop ends: after the number of frames the first frame
// reported, or (for films, whose count is an estimate) when no frame is left.
// Films also grow the store for all their frames before the loop, and watch
// its room themselves as they go.
enum class TFrameCount { FromFirstFrame, Estimate };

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

// The shared loop of the multi-frame loaders: every frame of the file becomes
// an entry at the insertion point, in order. A frame that fails ends the loop
// and loses only its own entry. So does a frame for which the store's folder
// has no room left: the frames before it stay, and the I/O tells how many of
// the file's frames were kept (ShortRead). `stopRequested`, when given, is
// asked between frames; true ends the loop there, keeping the frames read.
void LoadFrames(TPxMultiIO& io, TPxMultiView& view, const std::string& fileName, int32_t fileType,
                const TFrameDecoder& decode, TFrameCount count = TFrameCount::FromFirstFrame,
                const std::function<bool()>& stopRequested = {}) {
  view.LockUpdate();
  TFrameRoom room = count == TFrameCount::Estimate ? TFrameRoom() : TFrameRoom(view.ImageStore());
  int p = view.SelectedIndex() == -1 ? view.EntryCount() : view.SelectedIndex();
  const bool gif = fileType == ioGIF;
  // Animations whose frames carry their own display times.
  const bool timed = gif || fileType == ioWEBP;
  int previousDelay = 100;
  int stored = 0;
  int n = 0;
  for (int j = 0;; ++j) {
    view.InsertEntry(p);
    TIOParamsVals* params = io.EntryParams(p);
    TIOParamsVals frame = params ? *params : TIOParamsVals{};
    frame.ImageIndex = j;
    TPxBitmap bitmap;
    bool ok = false;
    try {
      ok = decode(j, bitmap, frame) && !bitmap.IsEmpty();
    } catch (...) {
      ok = false;
    }
    if (j == 0) n = ok ? frame.ImageCount : 0;
    if (!ok || n == 0) {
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
    if (count == TFrameCount::FromFirstFrame && j + 1 >= n) break;
    if (stopRequested && stopRequested()) break;
  }
  // A file none of whose frames could be read counts as unread.
  io.SetAborting(stored == 0);
  view.Update();
  view.UnlockUpdate();
  if (io.OnFinishWork) io.OnFinishWork(&io);
}

// The frames of a file read by a decoder of the registry's kind, each from
// the start of the file; GIF frames are composed onto the logical screen.
TFrameDecoder StreamFrames(const std::string& fileName, int32_t fileType, TPxReader reader) {
  struct TSource {
    std::unique_ptr<TPxReadStream> stream;
    TPxGifComposer composer;
    bool composing = false;
  };
  auto source = std::make_shared<TSource>();
  source->stream = TPxReadStream::OpenFile(fileName);
  return [source, fileType, reader](int j, TPxBitmap& bitmap, TIOParamsVals& frame) {
    if (!source->stream) return false;
    TPxReadStream& stream = *source->stream;
    stream.Seek(0);
    if (!reader(stream, bitmap, frame) || bitmap.IsEmpty()) return false;
    if (fileType == ioGIF && j == 0 && frame.ImageCount > 1)
      source->composing = source->composer.Begin(stream, frame.BackgroundColor);
    return !source->composing || source->composer.Compose(bitmap, frame);
  };
}

// Nothing is added and the read counts as failed, without a message.
void LoadNothing(TPxMultiIO& io) {
  io.SetAborting(true);
  if (io.OnFinishWork) io.OnFinishWork(&io);
}

// Video files (AVI, and every file nothing else reads): every frame of the
// first video stream becomes an entry, 300 dots per inch. A file the library
// cannot open, or without a duration, adds nothing. A film whose frame
// count (the file's, or its duration times its frame rate) would not fit in
// the room left for the palette's image store adds nothing either; otherwise
// the store is grown for all of it at once. The host is asked for
// Esc between frames, so that the user can stop a long film (the frames read
// so far stay).
void LoadVideo(TPxMultiIO& io, TPxMultiView& view, const std::string& fileName, int32_t fileType) {
  std::shared_ptr<TPxReadStream> stream = TPxReadStream::OpenFile(fileName);
  auto video = std::make_shared<TPxVideoReader>();
  if (!stream || video->Open(*stream) != TPxVideoOpen::Ready) return LoadNothing(io);
  const int n = video->FrameCount();
  const int width = video->Width(), height = video->Height();
  if (!AcceptImageSize(width, height)) return LoadNothing(io);
  const long double need = static_cast<long double>(RowStride(width, 24)) * height * n;
  const std::optional<uint64_t> room = view.ImageStore().FreeSpace();
  if (!room || need > static_cast<long double>(*room)) return LoadNothing(io);
  try {
    view.ImageStore().Reserve(width, height, n, 24);
  } catch (...) {
    return LoadNothing(io);
  }
  // The count is the file's estimate: frames past it are read while the
  // store's folder keeps room for two more frames of the declared size.
  const uint64_t frameBytes = RowStride(width, 24) * static_cast<uint64_t>(height);
  TPxVirtualImageList* store = &view.ImageStore();
  // The reader reads from the stream, so the decoder keeps both.
  const TFrameDecoder decode = [video, stream, n, frameBytes, store](int j, TPxBitmap& bitmap, TIOParamsVals& frame) {
    if (j >= n) {
      const std::optional<uint64_t> left = store->FreeSpace();
      if (!left || *left / 2 < frameBytes) return false;
    }
    if (!video->ReadFrame(bitmap)) return false;
    frame.ImageCount = n;
    frame.DpiX = 300;
    frame.DpiY = 300;
    return true;
  };
  IControlHost* host = view.Host();
  const auto stop = [host] { return host != nullptr && host->EscapePressed(); };
  io.SetLoadingFilm(true);
  struct TFilmEnd {
    TPxMultiIO& io;
    ~TFilmEnd() { io.SetLoadingFilm(false); }
  } end{io};
  LoadFrames(io, view, fileName, fileType, decode, TFrameCount::Estimate, stop);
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
  const bool ok = reader.LoadFromFile(fileName);
  if (!ok) DrawPlaceholder(bitmap, view.ThumbWidth(), view.ThumbHeight());
  io.SetAborting(!ok);
  reader.Params().FileName = fileName;
  if (TIOParamsVals* params = io.EntryParams(k)) *params = reader.Params();
  view.SetEntryBackground(k, reader.Background());
  view.StoreBitmap(k, std::move(bitmap));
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
  TLoader loader = LoaderOfCode(code);
  // The extension decides only what the content could not: a file whose
  // content names a readable format is read as that format whatever its
  // name (a camera-raw file named .tif, a JPEG named .gif).
  const TPxFileFormatInfo* contentRow = FileFormatInfo(code);
  const bool contentDecides = contentRow && contentRow->ReadAble;
  if (loader == TLoader::Single && !contentDecides) {
    if (IsBlank(fileName)) {
      aborting_ = true;
      return;
    }
    const std::string ext = Lower(ExtractFileExt(fileName));
    if (ext == "gif")
      loader = TLoader::Gif;
    else if (ext == "tif" || ext == "tiff" || ext == "fax" || ext == "g3f" || ext == "g3n" || ext == "xif")
      loader = TLoader::Tiff;
    else if (ext == "avi")
      loader = TLoader::Avi;
    else if (ext == "ico")
      loader = TLoader::Icon;
    else if (ext == "dcx")
      loader = TLoader::Dcx;
    else if (ext == "dicom" || ext == "dcm" || ext == "dic" || ext == "v2")
      loader = TLoader::Dicom;
    else if (ext == "heic" || ext == "heif")
      loader = TLoader::Heif;
    else if (ext == "avif")
      loader = TLoader::Avif;
    else if (ext == "webp")
      loader = TLoader::Webp;
    else if (ext == "jxl")
      loader = TLoader::Jxl;
    else if (const TPxFileFormatInfo* row = FileFormatByExtension(ext); !row || !row->ReadAble)
      loader = TLoader::Video;
  }
  switch (loader) {
    case TLoader::Tiff: LoadFrames(*this, *view_, fileName, ioTIFF, StreamFrames(fileName, ioTIFF, ReadTiff)); break;
    case TLoader::Gif: LoadFrames(*this, *view_, fileName, ioGIF, StreamFrames(fileName, ioGIF, ReadGif)); break;
    case TLoader::Icon: LoadFrames(*this, *view_, fileName, ioICO, StreamFrames(fileName, ioICO, ReadIcon)); break;
    case TLoader::Dcx: LoadFrames(*this, *view_, fileName, ioDCX, StreamFrames(fileName, ioDCX, ReadDcx)); break;
    case TLoader::Dicom:
      LoadFrames(*this, *view_, fileName, ioDICOM, StreamFrames(fileName, ioDICOM, ReadDicom));
      break;
    case TLoader::Avi: LoadVideo(*this, *view_, fileName, ioAVI); break;
    case TLoader::Video: LoadVideo(*this, *view_, fileName, 0); break;
    case TLoader::Single: LoadSingle(*this, *view_, fileName); break;
    case TLoader::Heif: LoadFrames(*this, *view_, fileName, ioHEIF, StreamFrames(fileName, ioHEIF, ReadHeif)); break;
    case TLoader::Avif: LoadFrames(*this, *view_, fileName, ioAVIF, StreamFrames(fileName, ioAVIF, ReadHeif)); break;
    case TLoader::Webp: LoadFrames(*this, *view_, fileName, ioWEBP, StreamFrames(fileName, ioWEBP, ReadWebp)); break;
    case TLoader::Jxl: LoadFrames(*this, *view_, fileName, ioJXL, StreamFrames(fileName, ioJXL, ReadJxl)); break;
  }
}

}  // namespace quill
