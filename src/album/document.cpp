/*
 * Saves and opens album documents as ZIP containers holding a "mimetype" entry first, a JSON
 * manifest, pictures under Pictures/, pages under Pages/ and a thumbnail of the first page.
 * WriteAlbumDocument stores each distinct picture once, keyed by its pixel hash, and prefers bytes
 * it already knows or an unchanged or verified original file over a new lossless PNG. The pictures
 * are prepared in a scratch folder, and TZipWriter packs them into a staged file that replaces the
 * document only on Commit. TAlbumReader checks the container and the manifest in its constructor,
 * so every named image is known to be present before any is read. Entry bounds every read, and
 * Image records each decoded entry's bytes by pixel hash so that a later save can reuse them.
 */
#include "album/document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "album/manifest.h"
#include "album/pagerender.h"
#include "album/pictures.h"
#include "album/storedpictures.h"
#include "album/thumbnail.h"
#include "output/pximagewriter.h"
#include "imageformats/readstream.h"
#include "system/atomicfile.h"
#include "system/fileidentity.h"
#include "system/folderswap.h"
#include "system/stagedfiles.h"

namespace quill {

namespace {

namespace fs = std::filesystem;

constexpr const char* kManifestEntry = "manifest.json";
constexpr const char* kMimeTypeEntry = "mimetype";
// The folder prefixes end in "/", so a prefix followed by a file name is an entry name, as in
// "Pictures/" + "00ab.png".
constexpr const char* kPicturesFolder = "Pictures/";
constexpr const char* kPagesFolder = "Pages/";

// Bounds on what a document may make the program read: one image's bytes,
// everything read from one document, and its entries.
constexpr size_t kMaxImageBytes = size_t{1} << 30;
// readBytes_ adds up every Entry of one reader, so this caps the whole document even when each
// entry stays under its own limit.
constexpr uint64_t kMaxDocumentBytes = uint64_t{16} << 30;
// The constructor refuses more entries than this, and also fewer than 2, since the mimetype and
// the manifest are both required.
constexpr zip_int64_t kMaxEntries = 1 << 20;

// ReadStoredPictures catches exactly this exception type and turns it into an empty result.
[[noreturn]] void Damaged(const std::string& what) { throw EWorkDamaged(what); }

// The buffer holds 16 hex digits and the terminator, so every name has the same width: hash 0x2A
// gives "000000000000002a".
std::string HashName(uint64_t hash) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// An image's name in the document: "Pictures/" or "Pages/" and a plain name
// (letters, digits, "-", "_", "."; not starting with a dot).
bool IsAlbumImageName(const std::string& name) {
  std::string rest;
  if (name.starts_with(kPicturesFolder))
    rest = name.substr(std::strlen(kPicturesFolder));
  else if (name.starts_with(kPagesFolder))
    rest = name.substr(std::strlen(kPagesFolder));
  else
    return false;
  // A leading dot is refused, which rules out "." and "..". The character set below has no "/", so
  // "Pictures/a/b.png" fails, and every image sits directly in its folder.
  if (rest.empty() || rest.size() > 100 || rest.front() == '.') return false;
  return std::all_of(rest.begin(), rest.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' || c == '.';
  });
}

// The span points into the string's own storage and is only valid while that string lives
// unchanged.
std::span<const uint8_t> AsBytes(const std::string& s) {
  return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  platform::TAtomicFile file(path);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

// --- the container, written ----------------------------------------------------------

// A ZIP archive being written to a staged file beside the document; the
// document is replaced only by Commit.
class TZipWriter {
 public:
  // The staged file is created and then closed again because libzip opens it by name, and
  // ZIP_TRUNCATE makes it start empty. A constructor that throws gets no destructor call, so the
  // staged file has to be removed here before the exception.
  explicit TZipWriter(const std::string& path) : path_(path) {
    platform::RemoveStaleStagedFiles(fs::path(path).parent_path().string());
    const int fd = platform::CreateStagedFile(path, "", staged_);
    if (fd < 0) throw platform::CannotCreateFileError(path, std::strerror(errno));
    ::close(fd);
    int error = 0;
    archive_ = zip_open(staged_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive_ == nullptr) {
      platform::RemoveStagedFile(staged_);
      throw platform::CannotCreateFileError(path, "The archive could not be started.");
    }
  }
  // Until Commit succeeds, archive_ and staged_ are both set, and an abandoned writer drops its
  // pending changes and its staged file. Once Commit succeeds, both are cleared and nothing is
  // removed.
  ~TZipWriter() {
    if (archive_ != nullptr) zip_discard(archive_);
    if (!staged_.empty()) platform::RemoveStagedFile(staged_);
  }
  TZipWriter(const TZipWriter&) = delete;
  TZipWriter& operator=(const TZipWriter&) = delete;

  // Adds bytes held in memory; libzip keeps a copy of its own.
  void AddBytes(const std::string& name, const std::string& bytes, bool compress) {
    // At least one byte is allocated so that an empty entry still has a real pointer. With the
    // last argument set to 1, libzip frees the copy along with the source; when the source cannot
    // be made, the copy is still ours to free.
    void* copy = std::malloc(std::max<size_t>(bytes.size(), 1));
    if (copy == nullptr) throw EOutOfResources("Out of memory");
    std::memcpy(copy, bytes.data(), bytes.size());
    zip_source_t* source = zip_source_buffer(archive_, copy, bytes.size(), 1);
    if (source == nullptr) {
      std::free(copy);
      Fail();
    }
    Add(name, source, compress);
  }
  // Adds a file, read when the archive is closed.
  void AddFile(const std::string& name, const std::string& file, bool compress) {
    // The file is read only inside zip_close, so the scratch files have to outlive Commit. In
    // WriteAlbumDocument the scratch folder is declared before the writer and is therefore
    // destroyed after it.
    zip_source_t* source = zip_source_file(archive_, file.c_str(), 0, -1);
    if (source == nullptr) Fail();
    Add(name, source, compress);
  }
  // Writes the archive and renames it over the document.
  void Commit() {
    // When zip_close fails, archive_ stays set, so Fail can report libzip's message and the
    // destructor can discard the archive.
    if (zip_close(archive_) != 0) Fail();
    archive_ = nullptr;
    // The staged file is reopened only to flush its bytes to disk before it takes the document's
    // place.
    const int fd = ::open(staged_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
      if (fd >= 0) ::close(fd);
      throw platform::CannotCreateFileError(path_, std::strerror(errno));
    }
    ::close(fd);
    ::chmod(staged_.c_str(), 0666 & ~CurrentUmask());
    if (const int error = platform::CommitStagedFile(staged_, path_); error != 0)
      throw platform::CannotCreateFileError(path_, std::strerror(error));
    // The staged name no longer exists, and clearing it keeps the destructor from trying to remove
    // it. The folder is then synced so that the rename itself lasts.
    staged_.clear();
    platform::SyncFolder(fs::path(path_).parent_path().string());
  }

 private:
  static mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }
  // When zip_file_add fails, the source has not been taken over and is freed here. Entries are
  // either deflated or stored as they are.
  void Add(const std::string& name, zip_source_t* source, bool compress) {
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      Fail();
    }
    if (zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0)
      Fail();
  }
  [[noreturn]] void Fail() {
    const std::string reason = archive_ != nullptr ? zip_strerror(archive_) : "The archive failed.";
    throw platform::CannotCreateFileError(path_, reason);
  }

  std::string path_;
  std::string staged_;
  zip_t* archive_ = nullptr;
};

// A private scratch folder beside the document for the pictures prepared
// for the archive; removed with everything in it.
class TScratchFolder {
 public:
  // The folder is made beside the document under the document's own name with a leading dot, so
  // for "/a/trip.album" the name given is "/a/.trip.album".
  explicit TScratchFolder(const std::string& document) {
    const fs::path p(document);
    folder_ = platform::MakeFolderBeside((p.parent_path() / ("." + p.filename().string())).string());
  }
  ~TScratchFolder() { platform::RemoveFolderTree(folder_); }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  std::string File(const std::string& name) const { return folder_ + "/" + name; }

 private:
  std::string folder_;
};

}  // namespace

// Keeps the extension, dot included, when 1 to 5 lowercase letters or digits follow the dot.
// ".jpeg" stays, while "", ".a-b" and ".abcdefg" all become ".bin", and save compresses exactly
// those ".bin" entries.
std::string StoredExtension(const std::string& fileName) {
  const std::string extension = ImageFileExtension(fileName);
  if (extension.size() < 2 || extension.size() > 6) return ".bin";
  for (size_t i = 1; i < extension.size(); ++i)
    if (!((extension[i] >= 'a' && extension[i] <= 'z') || (extension[i] >= '0' && extension[i] <= '9'))) return ".bin";
  return extension;
}

bool IsAlbumFileName(const std::string& path) {
  const std::string extension = ImageFileExtension(path);
  return extension == kAlbumExtension;
}

// The original file's bytes are kept only when they decode to pixels with the same hash, so a file
// that was edited or replaced since it was read is not stored. An empty name, an empty or
// unreadable file, or a file over 1 GiB gives nothing.
std::optional<TStoredPicture> VerifiedOriginal(const std::string& fileName, const TPxBitmap& pixels) {
  if (fileName.empty()) return std::nullopt;
  const std::unique_ptr<TPxReadStream> stream = TPxReadStream::OpenFile(fileName);
  if (!stream || stream->Size() <= 0 || static_cast<uint64_t>(stream->Size()) > kMaxImageBytes) return std::nullopt;
  auto bytes = std::make_shared<std::string>(static_cast<size_t>(stream->Size()), '\0');
  if (!stream->ReadExact(bytes->data(), bytes->size())) return std::nullopt;
  TPxBitmap decoded;
  if (!DecodePicture(AsBytes(*bytes), decoded) || PictureHash(decoded) != PictureHash(pixels)) return std::nullopt;
  return TStoredPicture{std::move(bytes), StoredExtension(fileName)};
}

// --- writing ----------------------------------------------------------------------------

TStoredPictures WriteAlbumDocument(const std::string& path, TKeptSnapshot snapshot, const TKeptImageFetcher& fetch,
                                   const TStoredPictures& known, const std::function<void(int)>& afterImage) {
  TWork& work = snapshot.Work;
  TScratchFolder scratch(path);
  TStoredPictures written;
  std::map<uint64_t, std::string> names;  // each picture once, by its pixels
  std::vector<std::pair<std::string, std::string>> files;  // entry name, scratch file
  std::optional<TPxBitmap> firstPage;
  int prepared = 0;

  // Stores `bitmap` once: as bytes known or verified, or as lossless PNG.
  const auto store = [&](const TPxBitmap& bitmap, const std::string& folder, const std::string& original) {
    const uint64_t hash = PictureHash(bitmap);
    if (const auto at = names.find(hash); at != names.end()) return at->second;
    std::optional<TStoredPicture> bytes;
    if (const auto at = known.find(hash); at != known.end() && at->second.Bytes) bytes = at->second;
    if (!bytes) bytes = VerifiedOriginal(original, bitmap);
    std::string name;
    if (bytes) {
      name = folder + HashName(hash) + bytes->Extension;
      WriteWholeFile(scratch.File(HashName(hash) + bytes->Extension), *bytes->Bytes);
      files.push_back({name, scratch.File(HashName(hash) + bytes->Extension)});
      written[hash] = *bytes;
    } else {
      name = folder + HashName(hash) + ".png";
      WriteLosslessPngFile(bitmap, scratch.File(HashName(hash) + ".png"));
      files.push_back({name, scratch.File(HashName(hash) + ".png")});
    }
    names[hash] = name;
    return name;
  };

  // Stores a picture as the bytes of the file it was read from, when that
  // file is as it was then, without fetching the picture; returns the name,
  // or "" when the file changed.
  const auto storeUnchanged = [&](const TPxOriginalFile& original) -> std::string {
    const uint64_t hash = original.PixelHash;
    if (const auto at = names.find(hash); at != names.end()) return at->second;
    std::optional<TStoredPicture> bytes;
    if (const auto at = known.find(hash); at != known.end() && at->second.Bytes) bytes = at->second;
    if (!bytes)
      if (auto read = platform::ReadFileIfUnchanged(original.Path, original.Identity, kMaxImageBytes))
        bytes = TStoredPicture{std::make_shared<const std::string>(std::move(*read)), StoredExtension(original.Path)};
    if (!bytes) return {};
    const std::string file = HashName(hash) + bytes->Extension;
    WriteWholeFile(scratch.File(file), *bytes->Bytes);
    files.push_back({kPicturesFolder + file, scratch.File(file)});
    written[hash] = *bytes;
    return names[hash] = kPicturesFolder + file;
  };

  for (const TKeptImage& image : snapshot.Images) {
    if (image.Role == TKeptImage::krPage) continue;  // the easel comes back on a blank page
    if (image.Role == TKeptImage::krPicture) {
      // Easel pictures pass no original name, so they end up either as known bytes or as PNG.
      work.Easel.Pictures.at(static_cast<size_t>(image.Index)) = store(*image.Bitmap, kPicturesFolder, "");
    } else {
      TWorkPalette& palette = image.Palette == 0 ? work.Images : work.Pages;
      TWorkEntry& entry = palette.Entries.at(static_cast<size_t>(image.Index));
      // A page whose source can be rendered needs no image of its own: its file is cleared and the
      // reader draws it again with RenderPageSource. The first page is still fetched, because the
      // thumbnail needs its pixels.
      const bool drawnAgain = image.Palette == 1 && entry.Source.has_value() && CanRenderPageSource(*entry.Source);
      const bool isFirstPage = image.Palette == 1 && image.Index == 0;
      if (drawnAgain && !isFirstPage) {
        entry.File.clear();
        continue;
      }
      // Images that still match their file are stored without fetching their pixels, which is the
      // cheapest path.
      if (image.Palette == 0 && image.Original) {
        entry.File = storeUnchanged(*image.Original);
        if (!entry.File.empty()) {
          if (afterImage) afterImage(++prepared);
          continue;
        }
      }
      TPxBitmap bitmap;
      // Nothing has been written to the document yet, so a cancellation here leaves the document
      // as it was.
      if (!fetch(image.Palette, image.Serial, bitmap)) throw EWorkCancelled("An entry changed while it was saved");
      if (isFirstPage) firstPage = FitThumbnail(bitmap, kAlbumThumbnailSize);
      if (drawnAgain)
        entry.File.clear();
      else
        entry.File = store(bitmap, image.Palette == 0 ? kPicturesFolder : kPagesFolder,
                           image.Palette == 0 ? entry.Params.FileName : "");
    }
    // afterImage counts only images that were prepared, so skipped page images and redrawn pages
    // do not advance it.
    if (afterImage) afterImage(++prepared);
  }
  // The easel's page is never stored, because the easel comes back on a blank page.
  work.Easel.PageFile.clear();
  work.Document = {};  // a document does not name itself

  // The container is only started after every picture is ready, so any failure above never touches
  // the document.
  TZipWriter zip(path);
  // The mimetype is stored uncompressed as the first entry, which is what the reader checks
  // against entry 0.
  zip.AddBytes(kMimeTypeEntry, kAlbumMimeType, false);
  zip.AddBytes(kManifestEntry, ManifestText(WorkToJson(work, kAlbumFormat, kAlbumVersion)), true);
  // Only ".bin" entries are compressed; files in recognised image formats are stored as they are.
  for (const auto& [name, file] : files) zip.AddFile(name, file, name.ends_with(".bin"));
  if (firstPage) {
    WriteLosslessPngFile(*firstPage, scratch.File("thumbnail.png"), 9);
    zip.AddFile(kAlbumThumbnailName, scratch.File("thumbnail.png"), false);
  }
  zip.Commit();
  // Pictures stored as PNG are known by their bytes from now on, too.
  for (const auto& [hash, name] : names)
    if (!written.contains(hash))
      for (const auto& [entry, file] : files)
        if (entry == name) {
          // The scratch folder still exists at this point, so each PNG written for this save is
          // read back and can be reused by a later save. A picture stored as known or original
          // bytes is already in `written`.
          std::ifstream in(file, std::ios::binary);
          auto bytes = std::make_shared<std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
          written[hash] = TStoredPicture{std::move(bytes), ".png"};
        }
  return written;
}

// --- reading ----------------------------------------------------------------------------

TAlbumReader::TAlbumReader(const std::string& path) : path_(path) {
  // A folder, a device or an unreadable path is refused with a reason before libzip sees it.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) Damaged("the file cannot be read (" + std::string(std::strerror(errno)) + ")");
  if (!S_ISREG(info.st_mode)) Damaged("it is not a plain file");
  int error = 0;
  archive_ = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive_ == nullptr) Damaged("it is not an album (not a ZIP container)");
  try {
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    if (count < 2 || count > kMaxEntries) Damaged("it is not an album (wrong number of entries)");
    const char* first = zip_get_name(archive_, 0, ZIP_FL_ENC_RAW);
    // The first entry's raw name must be "mimetype", and its contents, read with a 100-byte cap,
    // must equal kAlbumMimeType exactly.
    if (first == nullptr || std::strcmp(first, kMimeTypeEntry) != 0 || Entry(kMimeTypeEntry, 100) != kAlbumMimeType)
      Damaged("it is not a Quillmere album");
    const TJson manifest = ParseManifest(Entry(kManifestEntry, kMaxManifestBytes));
    ManifestVersion(manifest, kAlbumFormat, 1, kAlbumVersion);
    const auto isImageName = [](const std::string& name) { return IsAlbumImageName(name); };
    // The name rule makes every file named in the manifest point into Pictures/ or Pages/.
    work_ = WorkFromJson(manifest, TManifestRules{isImageName, true, true});
    // Every image named is in the container before anything is read.
    const auto check = [&](const std::string& name) {
      if (!name.empty() && zip_name_locate(archive_, name.c_str(), ZIP_FL_ENC_RAW) < 0)
        Damaged("the image \"" + name + "\" is missing");
    };
    for (const TWorkPalette* palette : {&work_.Images, &work_.Pages})
      for (const TWorkEntry& e : palette->Entries) {
        // Every entry needs an image, except a page entry that has a Source, since that page is
        // rendered instead.
        if (e.File.empty() && !(palette == &work_.Pages && e.Source)) Damaged("an entry has no image");
        check(e.File);
      }
    for (const std::string& name : work_.Easel.Pictures) check(name);
  } catch (...) {
    zip_discard(archive_);
    archive_ = nullptr;
    throw;
  }
}

TAlbumReader::~TAlbumReader() {
  if (archive_ != nullptr) zip_discard(archive_);
}

// Image and Thumbnail call this under lock_. readBytes_ grows only after a complete and consistent
// read.
std::string TAlbumReader::Entry(const std::string& name, size_t limit) {
  const zip_int64_t index = zip_name_locate(archive_, name.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) Damaged("\"" + name + "\" is missing");
  zip_stat_t stat;
  zip_stat_init(&stat);
  // Without a declared size, the limits below could not be checked before unpacking, so such an
  // entry is refused.
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
    Damaged("\"" + name + "\" cannot be read");
  // The size the container declares is checked first, then what the entry
  // really unpacks to, which may differ in a damaged or crafted file.
  if (stat.size > limit || readBytes_ + stat.size > kMaxDocumentBytes) Damaged("\"" + name + "\" is too large");
  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (file == nullptr) Damaged("\"" + name + "\" cannot be unpacked");
  std::string bytes;
  bytes.reserve(static_cast<size_t>(stat.size));
  char buffer[1 << 16];
  for (;;) {
    const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
    if (n < 0) {
      zip_fclose(file);
      Damaged("\"" + name + "\" is damaged");
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    // If an entry declares 1000 bytes but unpacks to 1200, this stops as soon as the total passes
    // 1000. If it unpacks to only 600, the check after the loop refuses it.
    if (bytes.size() > stat.size) {
      zip_fclose(file);
      Damaged("\"" + name + "\" is larger than the container says");
    }
  }
  if (zip_fclose(file) != 0) Damaged("\"" + name + "\" is damaged");
  if (bytes.size() != stat.size) Damaged("\"" + name + "\" is shorter than the container says");
  readBytes_ += bytes.size();
  return bytes;
}

// The name is checked again because callers may pass any string. The lock is held only while the
// container is read, so several threads can decode at the same time.
TPxBitmap TAlbumReader::Image(const std::string& name) {
  if (!IsAlbumImageName(name)) Damaged("\"" + name + "\" is not an image of the album");
  std::unique_lock reading(lock_);
  auto bytes = std::make_shared<std::string>(Entry(name, kMaxImageBytes));
  reading.unlock();
  TPxBitmap bitmap;
  if (!DecodePicture(AsBytes(*bytes), bitmap)) Damaged("the image \"" + name + "\" is damaged");
  const size_t dot = name.rfind('.');
  const uint64_t hash = PictureHash(bitmap);
  const std::lock_guard storing(lock_);
  // A later entry with the same pixels replaces the earlier bytes.
  stored_[hash] = TStoredPicture{std::move(bytes), name.substr(dot)};
  return bitmap;
}

TPxBitmap TAlbumReader::Thumbnail() {
  std::unique_lock reading(lock_);
  const std::string bytes = Entry(kAlbumThumbnailName, kMaxImageBytes);
  reading.unlock();
  TPxBitmap bitmap;
  if (!DecodePicture(AsBytes(bytes), bitmap)) Damaged("the thumbnail is damaged");
  return bitmap;
}

TAlbumPictures ReadAlbumPictures(TAlbumReader& reader) {
  TAlbumPictures pictures;
  // The result follows the easel's order, with one decode per name, so a name listed twice is
  // decoded twice.
  for (const std::string& name : reader.Work().Easel.Pictures)
    pictures.Pictures.push_back(std::make_shared<const TPxBitmap>(reader.Image(name)));
  return pictures;
}

// Every Pictures/ file named by the easel or the image palette is decoded once, since the set
// removes duplicates, and Pages/ entries are not read. A damaged document gives an empty map,
// while other exceptions still propagate.
TStoredPictures ReadStoredPictures(const std::string& path) {
  try {
    TAlbumReader reader(path);
    std::set<std::string> names(reader.Work().Easel.Pictures.begin(), reader.Work().Easel.Pictures.end());
    for (const TWorkEntry& entry : reader.Work().Images.Entries) names.insert(entry.File);
    for (const std::string& name : names)
      if (name.starts_with(kPicturesFolder)) reader.Image(name);
    return reader.Stored();
  } catch (const EWorkDamaged&) {
    return {};
  }
}

TAlbumPictures ReadPagePictures(TAlbumReader& reader, size_t index) {
  const TWork& work = reader.Work();
  TAlbumPictures pictures;
  // The vector has one slot per easel picture, but only the pictures this page's source uses are
  // filled. A page with its own file, or one without a source, gets all-null slots.
  pictures.Pictures.resize(work.Easel.Pictures.size());
  const TWorkEntry& entry = work.Pages.Entries.at(index);
  if (!entry.File.empty() || !entry.Source) return pictures;
  const auto read = [&](int picture) {
    if (picture < 0 || static_cast<size_t>(picture) >= pictures.Pictures.size()) return;  // RenderPageSource says why
    std::shared_ptr<const TPxBitmap>& slot = pictures.Pictures[static_cast<size_t>(picture)];
    // A picture that the source uses more than once is decoded only the first time.
    if (!slot) slot = std::make_shared<const TPxBitmap>(reader.Image(work.Easel.Pictures[static_cast<size_t>(picture)]));
  };
  read(entry.Source->Shown);
  for (const TPxVObject& object : entry.Source->Objects) read(object.Picture);
  return pictures;
}

TPxBitmap AlbumPage(TAlbumReader& reader, const TAlbumPictures& pictures, size_t index) {
  const TWorkEntry& entry = reader.Work().Pages.Entries.at(index);
  TPxBitmap page = entry.File.empty() ? RenderPageSource(*entry.Source, pictures.Pictures) : reader.Image(entry.File);
  // The width and height in the manifest must match the page that was rendered or decoded, or the
  // document counts as damaged.
  if ((entry.Width != page.Width() || entry.Height != page.Height()))
    Damaged("page " + std::to_string(index + 1) + " has the wrong size");
  return page;
}

}  // namespace quill
