// TPxMultiIO: reading picture files into the attached palette. The format is
// found by the file test, then by the extension; multi-frame formats go
// through one shared loop, everything else through the single-image read.
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "common/numbers.h"
#include "palettes/codecs/pxgifcodec.h"
#include "palettes/codecs/pxheifcodec.h"
#include "palettes/codecs/pxjxlcodec.h"
#include "palettes/codecs/pxwebpcodec.h"
#include "palettes/codecs/pxicocodec.h"
#include "palettes/codecs/pxpcxcodec.h"
#include "palettes/codecs/pxtiffcodec.h"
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

// The shared loop of the multi-frame loaders: every frame of the file becomes
// an entry at the insertion point, in order. A frame that fails ends the loop
// and loses only its own entry.
void LoadFrames(TPxMultiIO& io, TPxMultiView& view, const std::string& fileName, int32_t fileType,
                TPxReader reader) {
  view.LockUpdate();
  int p = view.SelectedIndex() == -1 ? view.EntryCount() : view.SelectedIndex();
  std::unique_ptr<TPxReadStream> stream = TPxReadStream::OpenFile(fileName);
  const bool gif = fileType == ioGIF;
  // Animations whose frames carry their own display times.
  const bool timed = gif || fileType == ioWEBP;
  TPxGifComposer composer;
  bool composing = false;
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
    if (stream) {
      try {
        stream->Seek(0);
        ok = reader(*stream, bitmap, frame) && !bitmap.IsEmpty();
        if (ok && gif && j == 0 && frame.ImageCount > 1)
          composing = composer.Begin(*stream, frame.BackgroundColor);
        if (ok && composing) composer.Compose(bitmap, frame);
      } catch (...) {
        ok = false;
      }
    }
    if (j == 0) n = ok ? frame.ImageCount : 0;
    if (!ok || n == 0) {
      view.RemoveEntry(p);
      break;
    }
    frame.Width = bitmap.Width();
    frame.Height = bitmap.Height();
    frame.FileType = fileType;
    frame.FileName = fileName;
    if (params) *params = frame;
    view.StoreBitmap(p, bitmap);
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
    if (io.OnProgress) io.OnProgress(&io, static_cast<int>(Trunc(static_cast<double>(j) * 100 / n)));
    ++p;
    if (j + 1 >= n) break;
  }
  // A file none of whose frames could be read counts as unread.
  io.SetAborting(stored == 0);
  view.Update();
  view.UnlockUpdate();
  if (io.OnFinishWork) io.OnFinishWork(&io);
}

// Formats whose loaders this program does not have yet (DICOM, AVI and other
// video): nothing is added and the read counts as failed, without a message.
void LoadNothing(TPxMultiIO& io) {
  io.SetAborting(true);
  if (io.OnFinishWork) io.OnFinishWork(&io);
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
  view.StoreBitmap(k, bitmap);
  view.DropThumbnail(k);
  view.Update();
  if (io.OnFinishWork) io.OnFinishWork(&io);
}

}  // namespace

void TPxMultiIO::InsertFromFile(const std::string& fileName) {
  aborting_ = false;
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
    case TLoader::Tiff: LoadFrames(*this, *view_, fileName, ioTIFF, ReadTiff); break;
    case TLoader::Gif: LoadFrames(*this, *view_, fileName, ioGIF, ReadGif); break;
    case TLoader::Icon: LoadFrames(*this, *view_, fileName, ioICO, ReadIcon); break;
    case TLoader::Dcx: LoadFrames(*this, *view_, fileName, ioDCX, ReadDcx); break;
    case TLoader::Dicom:
    case TLoader::Avi:
    case TLoader::Video: LoadNothing(*this); break;
    case TLoader::Single: LoadSingle(*this, *view_, fileName); break;
    case TLoader::Heif: LoadFrames(*this, *view_, fileName, ioHEIF, ReadHeif); break;
    case TLoader::Avif: LoadFrames(*this, *view_, fileName, ioAVIF, ReadHeif); break;
    case TLoader::Webp: LoadFrames(*this, *view_, fileName, ioWEBP, ReadWebp); break;
    case TLoader::Jxl: LoadFrames(*this, *view_, fileName, ioJXL, ReadJxl); break;
  }
}

}  // namespace quill
