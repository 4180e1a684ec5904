#pragma once
// The kept work folder: the work written to a folder of the user's, and read
// back at the next start.
//
// The folder holds "manifest.json" and, beside it, every picture once, named
// after a hash of its pixels: as the bytes of the file it was read from while
// its pixels are that file's ("original-<hash>.jpg": a photograph stays its
// JPEG), else as lossless PNG ("picture-<hash>.png"); an Images Palette entry
// and the objects that show it share the file. Pages made of objects keep no
// image: they are drawn again when the work comes back, as the album
// document draws them. A later write links every unchanged file from the
// folder it replaces instead of encoding it again. Work of versions 1 and 2
// (every entry and picture as PNG, named after the run and image serial it
// was written from) is read as well.
//
// A folder is always written beside its final place and then exchanged with
// the old one in one rename (system/folderswap.h): an interrupted write leaves
// the previous work whole.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "album/work.h"
#include "palettes/pxoriginalfile.h"

namespace quill {

// Version 2 keeps with each page the objects it was made from; version 3
// keeps pictures as their files' bytes and pages as their objects only;
// version 4 keeps the text of text boxes as UTF-8. Work of versions 1
// (pages as flattened bitmaps only), 2 and 3 is read as well, the 8-bit
// text (Windows-1252) of versions before 4 converted.
inline constexpr int kKeptWorkVersion = 4;
inline constexpr const char* kKeptWorkFormat = "quillmere-kept-work";
inline constexpr const char* kKeptManifestName = "manifest.json";

// A name the folder may hold: letters, digits, "-", "_" and ".", ending in
// ".png" or naming an original (IsKeptOriginalName), not starting with a
// dot. Names read from a manifest are checked against it, so a manifest
// never reaches outside its folder.
bool IsKeptImageName(const std::string& name);
// Pictures kept as their own files' bytes: "original-" and a name with an
// extension of one to six characters, decoded as the Images Palette reads a
// file, never larger than kMaxKeptOriginalBytes.
inline constexpr const char* kKeptOriginalPrefix = "original-";
inline constexpr uint64_t kMaxKeptOriginalBytes = uint64_t{1} << 30;
bool IsKeptOriginalName(const std::string& name);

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
  // krEntry: the file the image was read from, when the palette knows it;
  // while that file is unchanged its bytes are kept without fetching the
  // image.
  std::shared_ptr<const TPxOriginalFile> Original;
};

struct TKeptSnapshot {
  TWork Work;  // entry files named already; pictures and the page named by the writer
  std::vector<TKeptImage> Images;
};

// Copies the image of entry `serial` of a palette into `bitmap`; false when
// the entry is gone. Raises EWorkCancelled when the write is to stop.
using TKeptImageFetcher = std::function<bool(int palette, uint64_t serial, TPxBitmap& bitmap)>;

// Writes the snapshot as the folder `target`, in a new folder beside it that
// replaces it only when complete. Images whose file `target` holds already
// are linked from there. Checks `cancel` between images. Raises
// EWorkCancelled, or EInOutError when the disk refuses; `target` is then
// as it was. `afterImage`, when set, is called after each image (tests stop
// a write part-way through it). Returns the work as written, files named.
TWork WriteKeptWork(const std::string& target, TKeptSnapshot snapshot, const TKeptImageFetcher& fetch,
                    const std::atomic<bool>* cancel = nullptr, const std::function<void(int written)>& afterImage = {});

// --- reading ----------------------------------------------------------------------
// The manifest of the folder; raises EWorkNewer for a later version and
// EWorkDamaged for anything that is not kept work it can read.
TWork ReadKeptManifest(const std::string& folder);
// One image of the folder, checked against the size the manifest gives
// (0 × 0 checks nothing). Raises EWorkDamaged. `jpeg`, when given, receives
// the bytes of an image kept as its original JPEG file, which DecodePicture
// decodes to it again (and is left empty for any other).
TPxBitmap ReadKeptImage(const std::string& folder, const std::string& name, int width = 0, int height = 0,
                        std::vector<uint8_t>* jpeg = nullptr);

// Whether `path` is an entry of the kind `type` (S_IFREG, S_IFDIR) itself,
// not a symbolic link to one.
bool IsPlainEntry(const std::string& path, unsigned type);

}  // namespace quill
