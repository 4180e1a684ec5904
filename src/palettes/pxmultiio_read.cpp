// TPxMultiIO: reading picture files into the attached palette. The format is
// found by the file test, then by the extension; multi-frame formats go
// through one shared loop, everything else through the single-image read,
// whose decoding TPxReadAhead may run ahead on threads of their own.
#include <algorithm>
#include <cctype>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "common/numbers.h"
#include "common/picturehash.h"
#include "imageformats/imageio.h"
#include "imageformats/readstream.h"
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

// What the single-image read makes of a file: the picture (empty when it
// could not be decoded), the reading parameters, the colour behind it, the
// file it came from while that file stayed as it was, and for a JPEG file
// the bytes the picture was decoded from.
struct TSingleRead {
  TPxBitmap Bitmap;
  TIOParamsVals Params;
  TColor Background = clWhite;
  bool Ok = false;
  std::shared_ptr<const TPxOriginalFile> Original;
  TPxEncodedImage Encoded;
};

// The reading parameters a new entry's record starts from: its own,
// but always frame 0 at full size in the common pixel formats.
TIOParamsVals ReadingRecord(TIOParamsVals record) {
  record.ImageIndex = 0;
  record.JpegScale = 1;
  record.IsNativePixelFormat = false;
  return record;
}

// Decodes a JPEG file's bytes as the single-image read decodes the file:
// the decoder takes nothing from the record or the background.
bool DecodeJpegAsRead(std::span<const uint8_t> bytes, TPxBitmap& bitmap) {
  TPxReadStream stream(bytes);
  TPxImageIO reader;
  reader.SetBitmap(&bitmap);
  reader.Params() = ReadingRecord({});
  return reader.LoadFromStream(stream, ioJPEG);
}

// JPEG files up to this size are read whole before decoding.
constexpr int64_t kLargestJpegReadWhole = 256 << 20;

// Reads the file into `reader`'s bitmap. A JPEG file is read whole first
// and decoded from memory, and its bytes are kept in `bytes` for the store,
// which keeps them instead of the pixels (a tenth of them); other formats,
// whose decoding is slower or whose files are not much smaller than the
// pixels, are decoded from the file.
bool LoadPicture(TPxImageIO& reader, const std::string& fileName, int32_t fileType, std::vector<uint8_t>& bytes) {
  if (fileType != ioJPEG) return reader.LoadFromFile(fileName, fileType);
  const std::unique_ptr<TPxReadStream> file = TPxReadStream::OpenFile(fileName);
  if (!file || file->Size() > kLargestJpegReadWhole) return reader.LoadFromFile(fileName, fileType);
  file->AllBytes(bytes);
  TPxReadStream memory(bytes);
  reader.Params().FileName = fileName;
  return reader.LoadFromStream(memory, fileType);
}

// Decodes the file as the single-image read does for an entry whose record
// is `record` and whose background is `background`, in the format
// `fileType` (0: as the file test or the extension names it). Touches no
// palette, so it may run on any thread. A JPEG file's bytes come with the
// picture while the file stayed as it was, so that they are the bytes
// decoded.
TSingleRead ReadSingle(const std::string& fileName, const TIOParamsVals& record, TColor background,
                       int32_t fileType) {
  TSingleRead read;
  TPxImageIO reader;
  reader.SetBitmap(&read.Bitmap);
  reader.Params() = ReadingRecord(record);
  reader.SetBackground(background);
  const std::optional<platform::TFileIdentity> before = platform::IdentityOfFile(fileName);
  std::vector<uint8_t> bytes;
  read.Ok = LoadPicture(reader, fileName, fileType, bytes);
  if (read.Ok) read.Original = OriginalOf(fileName, reader.Params().FileType, read.Bitmap, before);
  if (read.Original && !bytes.empty()) read.Encoded = {.Bytes = std::move(bytes), .Decode = DecodeJpegAsRead};
  reader.Params().FileName = fileName;
  read.Params = reader.Params();
  read.Background = reader.Background();
  return read;
}

}  // namespace

// A picture decoded ahead of its turn, with what its entry's record and
// background were expected to be when it was decoded.
struct TPxMultiIO::TDecoded {
  TIOParamsVals Record;
  TColor Background = clWhite;
  std::future<TSingleRead> Read;
};

namespace {

// The single-image read into a new entry, in the format `fileType` (0: as
// the extension names it); a file that cannot be decoded keeps its entry
// with the placeholder picture. A picture decoded ahead is taken when the
// new entry starts as it was decoded for, else the file is read now.
void LoadSingle(TPxMultiIO& io, TPxMultiView& view, const std::string& fileName, int32_t fileType,
                TPxMultiIO::TDecoded* decoded) {
  const int k = view.SelectedIndex() == -1 ? view.EntryCount() : view.SelectedIndex();
  view.InsertEntry(k);
  const TIOParamsVals* params = io.EntryParams(k);
  const TIOParamsVals record = params ? *params : TIOParamsVals{};
  const TColor background = view.EntryBackground(k);
  const bool asDecoded = decoded && decoded->Background == background &&
                         ReadingRecord(decoded->Record) == ReadingRecord(record);
  TSingleRead read = asDecoded ? decoded->Read.get() : ReadSingle(fileName, record, background, fileType);
  // A picture that failed beside others may have lacked only the memory
  // they held: it is read again alone.
  if (asDecoded && !read.Ok) read = ReadSingle(fileName, record, background, fileType);
  if (!read.Ok) DrawPlaceholder(read.Bitmap, view.ThumbWidth(), view.ThumbHeight());
  io.SetAborting(!read.Ok);
  if (TIOParamsVals* entryParams = io.EntryParams(k)) *entryParams = std::move(read.Params);
  view.SetEntryBackground(k, read.Background);
  if (!read.Encoded.Bytes.empty())
    view.StoreBitmap(k, std::move(read.Bitmap), std::move(read.Encoded));
  else
    view.StoreBitmap(k, std::move(read.Bitmap));
  view.SetEntryOriginal(k, std::move(read.Original));
  // Only the new entry's thumbnail is new: the others stay, so that a
  // palette painted between files does not make them all again each time.
  view.DropThumbnail(k);
  view.LayOut();
  if (io.OnFinishWork) io.OnFinishWork(&io);
}

// How a file is to be read, as InsertFromFile decides it: by its content,
// else by its extension. `row` is the format's registry row where the
// loader needs one.
struct TReadPlan {
  TLoader Loader = TLoader::Single;
  const TPxFileFormatInfo* Row = nullptr;
  bool Nothing = false;  // a blank name: nothing is read
  // The readable format the file's content names; 0 when the extension
  // decides.
  int32_t ContentFormat = 0;
};

TReadPlan PlanRead(const std::string& fileName) {
  TReadPlan plan;
  const int32_t code = FindFileFormat(fileName);
  plan.Loader = LoaderOfCode(code, plan.Row);
  // The extension decides only what the content could not: a file whose
  // content names a readable format is read as that format whatever its
  // name (a camera-raw file named .tif, a JPEG named .gif).
  const bool contentDecides = plan.Row && plan.Row->ReadAble;
  if (contentDecides) plan.ContentFormat = code;
  if (plan.Loader == TLoader::Single && !contentDecides) {
    if (IsBlank(fileName)) {
      plan.Nothing = true;
      return plan;
    }
    const std::string ext = Lower(ExtractFileExt(fileName));
    plan.Row = FileFormatByExtension(ext);
    if (plan.Row && plan.Row->Frames)
      plan.Loader = TLoader::Frames;
    else if (ext == "avi")
      plan.Loader = TLoader::Avi;
    else if (!plan.Row || !plan.Row->ReadAble)
      plan.Loader = TLoader::Video;
  }
  return plan;
}

// The formats of one picture whose decoders keep nothing between calls and
// call nothing of the window system, so that several may run at once on
// threads of their own: our own decoders and libjpeg, libpng and OpenJPEG.
// Metafiles draw through the window system's painter and fonts, camera raw
// goes through a library built without thread safety, HD Photo through a
// child process; those are read in turn.
bool DecodesOnAnyThread(int32_t fileType) {
  switch (fileType) {
    case ioJPEG:
    case ioPNG:
    case ioBMP:
    case ioPCX:
    case ioTGA:
    case ioPXM:
    case ioWBMP:
    case ioJP2:
    case ioJ2K:
    case ioPSD:
    case ioCUR: return true;
    default: return false;
  }
}

}  // namespace

void TPxMultiIO::InsertFromFile(const std::string& fileName) { InsertFile(fileName, nullptr); }

void TPxMultiIO::InsertFile(const std::string& fileName, TDecoded* decoded) {
  aborting_ = false;
  shortRead_.reset();
  if (view_ == nullptr) {
    aborting_ = true;
    return;
  }
  const TReadPlan plan = PlanRead(fileName);
  if (plan.Nothing) {
    aborting_ = true;
    return;
  }
  switch (plan.Loader) {
    case TLoader::Frames: LoadFileFrames(*this, *view_, fileName, plan.Row->FileType, plan.Row->Frames); break;
    case TLoader::Avi: LoadVideo(*this, *view_, fileName, ioAVI); break;
    case TLoader::Video: LoadVideo(*this, *view_, fileName, 0); break;
    case TLoader::Single: LoadSingle(*this, *view_, fileName, plan.ContentFormat, decoded); break;
  }
}

TIOParamsVals TPxMultiIO::NextRecord() const {
  TIOParamsVals record;
  if (!params_.empty()) record.CopyEncodingOptionsFrom(*params_.back());
  return record;
}

// --- reading ahead ------------------------------------------------------------------

// One file of the list: its picture under way on a thread of its own, or
// nothing when it is read in turn.
struct TPxReadAhead::TPending {
  std::unique_ptr<TPxMultiIO::TDecoded> Decoded;
};

TPxReadAhead::TPxReadAhead(TPxMultiIO& io, std::vector<std::string> fileNames, int threads)
    : io_(io), fileNames_(std::move(fileNames)), threads_(static_cast<size_t>(std::max(1, threads))) {
  ReadAhead();
}

TPxReadAhead::~TPxReadAhead() {
  for (const std::unique_ptr<TPending>& pending : pending_)
    if (pending->Decoded && pending->Decoded->Read.valid()) pending->Decoded->Read.wait();
}

// Starts the files after the one to insert next until `threads_` are under
// way or planned. Each is planned as InsertFromFile would plan it now; one
// to be read as a single picture, in a format decoded on any thread, is
// decoded for a record and background such as an entry appended now gets.
void TPxReadAhead::ReadAhead() {
  while (pending_.size() < threads_ && next_ + pending_.size() < fileNames_.size()) {
    const std::string& fileName = fileNames_[next_ + pending_.size()];
    auto pending = std::make_unique<TPending>();
    TPxMultiView* view = io_.AttachedMView();
    const TReadPlan plan = view ? PlanRead(fileName) : TReadPlan{};
    // Read ahead in the format the content named when planned, so that a
    // file changed since is not tested again off the window thread (the
    // tests of some formats call libraries that must stay on it); it then
    // fails ahead and is read again in its turn.
    if (view && !plan.Nothing && plan.Loader == TLoader::Single && DecodesOnAnyThread(plan.ContentFormat)) {
      auto decoded = std::make_unique<TPxMultiIO::TDecoded>();
      decoded->Record = io_.NextRecord();
      decoded->Background = view->Background();
      try {
        decoded->Read = std::async(std::launch::async, ReadSingle, fileName, decoded->Record, decoded->Background,
                                   plan.ContentFormat);
        pending->Decoded = std::move(decoded);
      } catch (const std::system_error&) {
        // No thread to be had: the file is read in its turn.
      }
    }
    pending_.push_back(std::move(pending));
  }
}

void TPxReadAhead::InsertNext() {
  if (AtEnd()) return;
  std::unique_ptr<TPending> pending = std::move(pending_.front());
  pending_.pop_front();
  const std::string& fileName = fileNames_[next_++];
  // The next files start before this one goes in, so that they decode
  // while the window thread stores it.
  ReadAhead();
  io_.InsertFile(fileName, pending->Decoded.get());
}

}  // namespace quill
