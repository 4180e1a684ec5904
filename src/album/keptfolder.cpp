#include "album/keptfolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>

#include "album/document.h"
#include "album/manifest.h"
#include "album/pagerender.h"
#include "album/pictures.h"
#include "common/picturehash.h"
#include "output/pximagewriter.h"
#include "imageformats/png.h"
#include "imageformats/readstream.h"
#include "system/atomicfile.h"
#include "system/fileidentity.h"
#include "system/folderswap.h"
#include "system/writeback.h"

namespace quill {

namespace {

[[noreturn]] void Damaged(const std::string& what) { throw EWorkDamaged(what); }

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// The whole of a plain file of at most `limit` bytes; nothing when it
// cannot be read or is larger.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    if (bytes.size() > limit) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace

bool IsPlainEntry(const std::string& path, unsigned type) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

bool IsKeptImageName(const std::string& name) {
  if (name.size() < 5 || name.size() > 120 || name.front() == '.') return false;
  if (!name.ends_with(".png") && !IsKeptOriginalName(name)) return false;
  for (char c : name)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' || c == '.'))
      return false;
  return true;
}

bool IsKeptOriginalName(const std::string& name) {
  if (!name.starts_with(kKeptOriginalPrefix)) return false;
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && dot > std::strlen(kKeptOriginalPrefix) && name.size() - dot >= 2 &&
         name.size() - dot <= 7;
}

// --- writing ----------------------------------------------------------------------------------

namespace {

std::string HashText(uint64_t hash) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::string HashText(const TPxBitmap& bitmap) { return HashText(PictureHash(bitmap)); }

// The hash a picture's name carries ("picture-<hash>.png",
// "original-<hash>.jpg"), or "" for other names.
std::string HashOfName(const std::string& name) {
  for (const std::string prefix : {"picture-", kKeptOriginalPrefix}) {
    if (!name.starts_with(prefix)) continue;
    const std::string hash = name.substr(prefix.size(), 16);
    if (hash.size() == 16 && name.size() > prefix.size() + 16 && name[prefix.size() + 16] == '.') return hash;
  }
  return {};
}

// The pictures `folder` keeps as the bytes of their files, by the hash
// their names carry: hash -> name. Each was written as bytes that decode to
// pixels of that hash.
std::map<std::string, std::string> KeptOriginalsIn(const std::string& folder) {
  std::map<std::string, std::string> originals;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!IsKeptOriginalName(name) || !IsKeptImageName(name)) continue;
    if (const std::string hash = HashOfName(name); !hash.empty()) originals.emplace(hash, name);
  }
  return originals;
}

}  // namespace

TWork WriteKeptWork(const std::string& target, TKeptSnapshot snapshot, const TKeptImageFetcher& fetch,
                    const std::atomic<bool>* cancel, const std::function<void(int)>& afterImage) {
  const std::string parent = std::filesystem::absolute(target).parent_path().string();
  platform::MakePrivateFolder(parent);
  const std::string folder = platform::MakeFolderBeside(target);
  try {
    TWork& work = snapshot.Work;
    int written = 0;
    // Each picture once, by the hash of its pixels: an Images Palette entry
    // and the objects that show it share one file.
    std::map<std::string, std::string> byHash;
    const std::map<std::string, std::string> keptOriginals = KeptOriginalsIn(target);
    // Links `name` from the previous work, unchanged since; false when it
    // is not there.
    const auto link = [&](const std::string& name) {
      const std::string old = target + "/" + name;
      return IsPlainEntry(old, S_IFREG) && platform::LinkOrCopyFile(old, folder + "/" + name);
    };
    // Whether `name` is in the new folder, there already or linked now from
    // the previous work. Touches no shared state, so the page's thread may
    // ask too.
    const auto have = [&](const std::string& name) { return Exists(folder + "/" + name) || link(name); };
    // The name `bitmap`, whose hash is `hash`, is kept under already, in
    // this write or in the previous work; "" when it is not.
    const auto keptName = [&](const TPxBitmap& bitmap, const std::string& hash) -> std::string {
      if (const auto at = byHash.find(hash); at != byHash.end()) return at->second;
      if (const std::string png = "picture-" + hash + ".png"; have(png)) return png;
      // Work kept by an earlier version names its pictures by the hash of
      // that version: the picture may be an entry's file named so, or a
      // file of its own.
      const std::string earlier = HashText(EarlierPictureHash(bitmap));
      if (const auto at = byHash.find(earlier); at != byHash.end()) return at->second;
      if (const std::string png = "picture-" + earlier + ".png"; have(png)) return png;
      // A photograph kept before as its file's bytes, by either hash, whose
      // entry has since been checked out and in (put on the easel, say):
      // the bytes kept are still its pixels, wherever its file went.
      for (const std::string& known : {hash, earlier})
        if (const auto at = keptOriginals.find(known); at != keptOriginals.end() && have(at->second)) return at->second;
      return {};
    };
    // Writes `bitmap` as the bytes of `original` when they decode to it,
    // else as lossless PNG, unless it is kept already; returns the name.
    const auto store = [&](const TPxBitmap& bitmap, const std::string& original) {
      const std::string hash = HashText(bitmap);
      if (const std::string kept = keptName(bitmap, hash); !kept.empty()) return byHash[hash] = kept;
      std::string name = "picture-" + hash + ".png";
      if (const std::optional<TStoredPicture> bytes = VerifiedOriginal(original, bitmap)) {
        name = kKeptOriginalPrefix + hash + bytes->Extension;
        if (!have(name)) {
          platform::TAtomicFile file(folder + "/" + name);
          file.Write(bytes->Bytes->data(), bytes->Bytes->size());
          file.Commit();
        }
      } else {
        WriteLosslessPngFile(bitmap, folder + "/" + name);
      }
      return byHash[hash] = name;
    };
    // Writes the picture as the bytes of the file it was read from, when
    // that file is as it was then, without fetching the picture; returns the
    // name, or "" when the file changed. The copies reach the disk while
    // the next are made, all before the folder is swapped in.
    platform::TWriteBack copies;
    const auto storeUnchanged = [&](const TPxOriginalFile& original) -> std::string {
      const std::string hash = HashText(original.PixelHash);
      if (const auto at = byHash.find(hash); at != byHash.end()) return at->second;
      const std::string name = kKeptOriginalPrefix + hash + StoredExtension(original.Path);
      if (have(name)) return byHash[hash] = name;
      const std::string path = folder + "/" + name;
      const int file = copies.Create(path);
      if (!platform::CopyFileIfUnchanged(original.Path, original.Identity, file, path)) {
        copies.Discard(file, path);
        return {};
      }
      copies.Complete(file);
      return byHash[hash] = name;
    };
    // The easel's page, the largest picture of the work and the one most
    // often new, is hashed and encoded on a core of its own while the
    // pictures are copied; its name is taken in its turn. An error elsewhere
    // waits for it as it unwinds, before the new folder is removed.
    const auto writePage = [&](const TPxBitmap& bitmap) {
      const std::string name = "page-" + HashText(bitmap) + ".png";
      if (!have(name)) WriteLosslessPngFile(bitmap, folder + "/" + name);
      return name;
    };
    std::future<std::string> pageWrite;
    const auto page = std::ranges::find(snapshot.Images, TKeptImage::krPage, &TKeptImage::Role);
    if (page != snapshot.Images.end()) pageWrite = std::async(std::launch::async, writePage, std::cref(*page->Bitmap));
    for (const TKeptImage& image : snapshot.Images) {
      if (cancel != nullptr && cancel->load()) throw EWorkCancelled("The write was given up");
      if (image.Role == TKeptImage::krEntry) {
        TWorkPalette& palette = image.Palette == 0 ? work.Images : work.Pages;
        TWorkEntry& entry = palette.Entries.at(static_cast<size_t>(image.Index));
        // A page kept as its objects is drawn again when the work comes
        // back, as the album document draws it.
        if (image.Palette == 1 && entry.Source && CanRenderPageSource(*entry.Source)) {
          entry.File.clear();
          continue;
        }
        // Named by an earlier write: linked, and its hash known by its name
        // (the hash of this version, or of the one that wrote it).
        if (!entry.File.empty() && have(entry.File)) {
          if (const std::string hash = HashOfName(entry.File); !hash.empty()) byHash.emplace(hash, entry.File);
        } else {
          entry.File = image.Original ? storeUnchanged(*image.Original) : std::string();
          if (entry.File.empty()) {
            TPxBitmap bitmap;
            if (!fetch(image.Palette, image.Serial, bitmap)) throw EWorkCancelled("An entry changed while it was kept");
            entry.File = store(bitmap, image.Palette == 0 ? entry.Params.FileName : std::string());
          }
        }
      } else if (image.Role == TKeptImage::krPicture) {
        work.Easel.Pictures.at(static_cast<size_t>(image.Index)) = store(*image.Bitmap, "");
      } else {
        work.Easel.PageFile = pageWrite.valid() ? pageWrite.get() : writePage(*image.Bitmap);
      }
      if (afterImage) afterImage(++written);
    }
    if (cancel != nullptr && cancel->load()) throw EWorkCancelled("The write was given up");
    copies.Flush();
    const std::string manifest = ManifestText(WorkToJson(work, kKeptWorkFormat, kKeptWorkVersion));
    platform::TAtomicFile file(folder + "/" + kKeptManifestName);
    file.Write(manifest.data(), manifest.size());
    file.Commit();
    platform::SyncFolder(folder);
    platform::ReplaceFolder(folder, target);
    return std::move(snapshot.Work);
  } catch (...) {
    platform::RemoveFolderTree(folder);
    throw;
  }
}

// --- reading ----------------------------------------------------------------------------------

TWork ReadKeptManifest(const std::string& folder) {
  // Kept work is the program's own folder of plain files: a link, here or
  // inside, could lead anywhere, so the work is refused (and set aside).
  if (!IsPlainEntry(folder, S_IFDIR)) Damaged("the kept work is not a folder of its own");
  const std::string path = folder + "/" + kKeptManifestName;
  if (!IsPlainEntry(path, S_IFREG)) Damaged("the manifest is missing or not a plain file");
  const std::optional<std::string> text = ReadSmallFile(path, kMaxManifestBytes);
  if (!text) Damaged("the manifest cannot be read or is too large");
  const TJson manifest = ParseManifest(*text);
  const int version = ManifestVersion(manifest, kKeptWorkFormat, 1, kKeptWorkVersion);
  return WorkFromJson(manifest, TManifestRules{IsKeptImageName, version >= 2, version >= 3});
}

TPxBitmap ReadKeptImage(const std::string& folder, const std::string& name, int width, int height,
                        std::vector<uint8_t>* jpeg) {
  if (!IsKeptImageName(name)) Damaged("\"" + name + "\" is not a file of the folder");
  const std::string path = folder + "/" + name;
  if (!IsPlainEntry(path, S_IFREG)) Damaged("the image \"" + name + "\" is missing or not a plain file");
  const std::unique_ptr<TPxReadStream> stream = TPxReadStream::OpenFile(path);
  if (!stream) Damaged("the image \"" + name + "\" is missing");
  TPxBitmap bitmap;
  bool read = false;
  std::vector<uint8_t> bytes;
  if (IsKeptOriginalName(name)) {
    // The bytes of the picture's own file, decoded as they were at first.
    if (stream->Size() <= 0 || static_cast<uint64_t>(stream->Size()) > kMaxKeptOriginalBytes)
      Damaged("the image \"" + name + "\" is empty or too large");
    bytes.resize(static_cast<size_t>(stream->Size()));
    read = stream->ReadExact(bytes.data(), bytes.size()) && DecodePicture(bytes, bitmap);
  } else {
    TIOParamsVals params;
    try {
      read = ReadPng(*stream, bitmap, params);
    } catch (const std::exception&) {
      read = false;
    }
  }
  if (!read || bitmap.IsEmpty()) Damaged("the image \"" + name + "\" is damaged");
  if ((width > 0 && bitmap.Width() != width) || (height > 0 && bitmap.Height() != height))
    Damaged("the image \"" + name + "\" has the wrong size");
  if (jpeg != nullptr) {
    const bool isJpeg = bytes.size() > 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
    *jpeg = isJpeg ? std::move(bytes) : std::vector<uint8_t>{};
  }
  return bitmap;
}

}  // namespace quill
