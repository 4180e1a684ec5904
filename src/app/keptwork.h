#pragma once
// Kept work: everything the window holds (the Images Palette, the easel and
// the Pages Palette) written to a folder, and read back at the next start.
//
// The folder holds "manifest.json" and, beside it, every image as a lossless
// PNG file. The manifest names the files; a palette entry's file is named
// after the run and the image serial it was written from, a picture's or the
// page's after a hash of its pixels, so that a later write can link an
// unchanged file from the folder it replaces instead of encoding it again.
// Text keeps its bytes, a format index per character and each format once.
//
// A folder is always written beside its final place and then exchanged with
// the old one in one rename (system/folderswap.h): an interrupted write leaves
// the previous work whole.
#include <QJsonObject>
#include <QSizeF>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/pxbitmap.h"
#include "common/pxdrawstyles.h"
#include "common/pxioparams.h"
#include "easel/pxvobject.h"
#include "system/errors.h"

namespace quill {

// Version 2 keeps with each page the objects it was made from; work of
// version 1 (pages as flattened bitmaps only) is read as well.
inline constexpr int kKeptWorkVersion = 2;
inline constexpr const char* kKeptWorkFormat = "quillmere-kept-work";
inline constexpr const char* kKeptManifestName = "manifest.json";

// Kept work that cannot be read back: the text says what is wrong.
class EKeptWorkDamaged : public EQuillError {
 public:
  using EQuillError::EQuillError;
};
// Kept work written by a newer version of the program.
class EKeptWorkNewer : public EKeptWorkDamaged {
 public:
  using EKeptWorkDamaged::EKeptWorkDamaged;
};
// A write given up on request (the window closes, or something changed).
class EKeptWorkCancelled : public EQuillError {
 public:
  using EQuillError::EQuillError;
};

struct TKeptCaption {
  std::string Text;  // UTF-8
  TColor Background = clWhite;
  TBrushStyle Style = bsSolid;
  friend bool operator==(const TKeptCaption&, const TKeptCaption&) = default;
};

// What a page was made from: the easel's paper, colour and own pixels (a
// picture, -1 for the blank page) and its objects, bottom to top; Picture
// fields and Shown index TKeptEasel::Pictures.
struct TKeptPageSource {
  QString PrinterName;
  int PaperId = 0;
  QSizeF PaperMillimetres;
  bool Landscape = false;
  int PageWidth = 21000;
  int PageHeight = 29700;
  TColor PageColor = clWhite;
  int Shown = -1;
  std::vector<TPxVObject> Objects;
};

struct TKeptEntry {
  QString File;  // the image in the folder
  int Width = 0;
  int Height = 0;
  TKeptCaption Top, Bottom, Info;
  TIOParamsVals Params;
  TColor Background = clBtnFace;
  int Delay = 100;
  std::optional<TKeptPageSource> Source;  // pages made since pages kept their objects
};

struct TKeptPalette {
  std::vector<TKeptEntry> Entries;
  std::vector<int> Selection;  // in the order of selection
  int Current = -1;
};

struct TKeptObject {
  int Handle = 0;
  TPxVObject Record;  // Picture: an index into TKeptEasel::Pictures, or -1
};

struct TKeptEasel {
  QString PageFile;              // the page bitmap
  // Every picture of the easel's objects and of the pages' sources, each
  // once.
  std::vector<QString> Pictures;
  TPxVObject Template;           // Picture as in the objects
  std::vector<TKeptObject> Objects;  // bottom to top
  std::vector<int> Selection;
  uint32_t Tool = 0;
  QString ToolButton;  // the pressed tool button: two of them share a tool
  bool Antialias = false;
};

struct TKeptWork {
  // The page setup: printer, paper and orientation, and the paper size the
  // window uses (hundredths of a millimetre).
  QString PrinterName;
  int PaperId = 0;  // QPageSize::PageSizeId
  QSizeF PaperMillimetres;
  bool Landscape = false;
  int PageWidth = 21000;
  int PageHeight = 29700;
  TColor PageColor = clWhite;
  TColor BrushColor = clWhite;
  TColor PenColor = clBlack;
  int PenWidth = 1;
  TKeptPalette Images;
  TKeptPalette Pages;
  TKeptEasel Easel;
};

// --- the manifest ---------------------------------------------------------------
QJsonObject KeptWorkToJson(const TKeptWork& work);
// Raises EKeptWorkNewer for a later version, EKeptWorkDamaged for anything
// that is not kept work of this version, with every value checked.
TKeptWork KeptWorkFromJson(const QJsonObject& manifest);

QJsonObject ObjectToJson(const TPxVObject& object);
TPxVObject ObjectFromJson(const QJsonObject& json);
QJsonObject ParamsToJson(const TIOParamsVals& params);
TIOParamsVals ParamsFromJson(const QJsonObject& json);

// A name the folder may hold: letters, digits, "-", "_" and ".", ending in
// ".png", not starting with a dot. Names read from a manifest are checked
// against it, so a manifest never reaches outside its folder.
bool IsKeptImageName(const QString& name);

// A 64-bit hash of the pixels (size, format, palette, rows and alpha rows).
uint64_t PictureHash(const TPxBitmap& picture);

// --- writing ----------------------------------------------------------------------
// One image of a snapshot: a palette entry's, fetched when it is written, or
// a copy of a picture or of the page taken with the snapshot.
struct TKeptImage {
  enum TRole { krEntry, krPicture, krPage };
  TRole Role = krEntry;
  int Palette = 0;      // krEntry: 0 the Images Palette, 1 the Pages Palette
  uint64_t Serial = 0;  // krEntry: the entry's image serial
  int Index = 0;        // krEntry: index into the palette's entries; krPicture: into Easel.Pictures
  std::shared_ptr<const TPxBitmap> Bitmap;  // krPicture and krPage
};

struct TKeptSnapshot {
  TKeptWork Work;  // entry files named already; pictures and the page named by the writer
  std::vector<TKeptImage> Images;
};

// Copies the image of entry `serial` of a palette into `bitmap`; false when
// the entry is gone. Raises EKeptWorkCancelled when the write is to stop.
using TKeptImageFetcher = std::function<bool(int palette, uint64_t serial, TPxBitmap& bitmap)>;

// Writes the snapshot as the folder `target`, in a new folder beside it that
// replaces it only when complete. Images whose file `target` holds already
// are linked from there. Checks `cancel` between images. Raises
// EKeptWorkCancelled, or EInOutError when the disk refuses; `target` is then
// as it was. `afterImage`, when set, is called after each image (tests stop
// a write part-way through it). Returns the work as written, files named.
TKeptWork WriteKeptWork(const std::string& target, TKeptSnapshot snapshot, const TKeptImageFetcher& fetch,
                        const std::atomic<bool>* cancel = nullptr,
                        const std::function<void(int written)>& afterImage = {});

// --- reading ----------------------------------------------------------------------
// The manifest of the folder; raises as KeptWorkFromJson, and
// EKeptWorkDamaged when it cannot be read.
TKeptWork ReadKeptManifest(const std::string& folder);
// One image of the folder, checked against the size the manifest gives
// (0 × 0 checks nothing). Raises EKeptWorkDamaged.
TPxBitmap ReadKeptImage(const std::string& folder, const QString& name, int width = 0, int height = 0);

// Where the work is kept: "<data>/work" under the user's data folder
// (QStandardPaths::AppLocalDataLocation) or a folder given for tests.
class TKeptWorkPlace {
 public:
  explicit TKeptWorkPlace(std::string base) : base_(std::move(base)) {}
  // The user's data folder of the program.
  static TKeptWorkPlace UserDefault();

  const std::string& Base() const { return base_; }
  std::string Current() const { return base_ + "/work"; }
  // The file a window locks while it owns the kept work ("work.lock"
  // beside it): a second window finds it taken and leaves the work alone.
  std::string LockFile() const { return base_ + "/work.lock"; }
  // The folder to read: Current(), or the one a replacement interrupted
  // between its two renames left aside; empty when there is none.
  std::string Readable() const;
  // Renames the kept work aside ("work.set-aside-<date>-<time>"), never
  // deleting it; returns the new name, empty when it could not.
  std::string SetAside() const;
  // Removes folders that writes interrupted by a crash left behind (older
  // than ten minutes, so that another running copy's write is spared).
  void RemoveLeftovers() const;

 private:
  std::string base_;
};

}  // namespace quill
