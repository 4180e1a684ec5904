#pragma once
// The album document: the whole work in one file, NAME.quillmere, to keep
// several albums, carry one on later, or send it to another machine.
//
// The file is a ZIP container:
//   mimetype                  "application/x-quillmere-album", the first
//                             entry, stored uncompressed, so that the type
//                             can be told from the file's first bytes
//   manifest.json             the work (album/manifest.h), format
//                             "quillmere-album", with its version
//   Pictures/<hash>.<ext>     every picture once (the Images Palette's
//                             entries and the objects' pictures): the bytes
//                             of the file it was read from while its pixels
//                             are those of that file (a JPEG stays that
//                             JPEG), lossless PNG otherwise
//   Pages/<hash>.png          the flattened page, only for pages made before
//                             pages kept their objects; the others are drawn
//                             again from their objects when the album opens
//   Thumbnails/thumbnail.png  the first page, at most 256 pixels a side
//
// A document is written as a hidden file beside its final name and renamed
// over it when complete: an interrupted save leaves the previous file whole.
// A document comes from outside: every name, size and value in it is checked,
// what is decompressed is bounded, and anything wrong is an EWorkDamaged
// with a message, never a crash or a half-read album.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "album/keptfolder.h"
#include "album/work.h"

struct zip;

namespace quill {

inline constexpr const char* kAlbumMimeType = "application/x-quillmere-album";
inline constexpr const char* kAlbumFormat = "quillmere-album";
// Version 2 keeps the text of text boxes as UTF-8; the 8-bit text
// (Windows-1252) of version 1 is read as well.
inline constexpr int kAlbumVersion = 2;
inline constexpr const char* kAlbumExtension = ".quillmere";
inline constexpr const char* kAlbumThumbnailName = "Thumbnails/thumbnail.png";
inline constexpr int kAlbumThumbnailSize = 256;

// Whether `path` names an album document by its extension.
bool IsAlbumFileName(const std::string& path);

// The bytes a picture was stored as, known by the hash of its pixels
// (PictureHash): an opened document tells them, so that the next save
// stores the same bytes again without reading the pictures' files.
struct TStoredPicture {
  std::shared_ptr<const std::string> Bytes;
  std::string Extension;  // ".jpg", ".png", ...
};
using TStoredPictures = std::map<uint64_t, TStoredPicture>;

// The original bytes of `fileName` when they decode to exactly `pixels`
// (ImageIndex 0 of the file, read as the Images Palette reads it); nothing
// when the file is gone, is not a plain file, is larger than 1 GiB or holds
// other pixels now.
std::optional<TStoredPicture> VerifiedOriginal(const std::string& fileName, const TPxBitmap& pixels);

// The extension a picture's original file is stored under: its own, when
// it is short and plain (".jpg"), else ".bin".
std::string StoredExtension(const std::string& fileName);

// Writes the snapshot as the document `path`. The Images Palette's entries
// and the pages are fetched through `fetch`, one at a time. Pictures whose
// pixels `known` holds are stored as those bytes; the others as the bytes
// of the file their entry was read from, when they are unchanged, or as
// lossless PNG. `afterImage`, when set, is called after each image is
// prepared (tests stop a save part-way through it). Raises EInOutError when
// the disk refuses and EWorkCancelled when `fetch` finds an entry gone;
// `path` is then as it was. Returns every picture of the written document
// by its pixels' hash, for the next save.
TStoredPictures WriteAlbumDocument(const std::string& path, TKeptSnapshot snapshot, const TKeptImageFetcher& fetch,
                                   const TStoredPictures& known,
                                   const std::function<void(int prepared)>& afterImage = {});

// An album document open for reading. The constructor reads and checks the
// manifest and that every image it names is in the container; the images
// are decoded when asked for.
class TAlbumReader {
 public:
  // Raises EWorkNewer for a document of a newer version and EWorkDamaged
  // for a file that is not an album document it can read.
  explicit TAlbumReader(const std::string& path);
  ~TAlbumReader();
  TAlbumReader(const TAlbumReader&) = delete;
  TAlbumReader& operator=(const TAlbumReader&) = delete;

  // Pages with objects have no File; the easel's page has none (the easel
  // comes back on a blank page of its colour).
  const TWork& Work() const { return work_; }
  // One image of the document, decoded; its stored bytes are remembered in
  // Stored(). Several threads may read images at once (the archive is read
  // by one at a time, the decoding is theirs). Raises EWorkDamaged.
  TPxBitmap Image(const std::string& name);
  // Each picture read so far, by its pixels' hash.
  const TStoredPictures& Stored() const { return stored_; }
  // The first page's small picture. Raises EWorkDamaged.
  TPxBitmap Thumbnail();

 private:
  std::string Entry(const std::string& name, size_t limit);

  std::string path_;
  zip* archive_ = nullptr;
  TWork work_;
  TStoredPictures stored_;
  uint64_t readBytes_ = 0;
  std::mutex lock_;  // the archive, readBytes_ and stored_, for Image
};

// The work of an opened document made whole: the pictures of the objects,
// each once, and every page's bitmap (read, or drawn from its objects).
// Raises EWorkDamaged.
struct TAlbumPictures {
  std::vector<std::shared_ptr<const TPxBitmap>> Pictures;  // as Work().Easel.Pictures
};
TAlbumPictures ReadAlbumPictures(TAlbumReader& reader);
// Only the pictures page `index` of the Pages Palette shows, at their
// places among all of them; the others are left empty. A page drawn one at
// a time needs no more in memory.
TAlbumPictures ReadPagePictures(TAlbumReader& reader, size_t index);
// Page `index` of the Pages Palette: its stored bitmap, or drawn from its
// objects over `pictures`.
TPxBitmap AlbumPage(TAlbumReader& reader, const TAlbumPictures& pictures, size_t index);

}  // namespace quill
