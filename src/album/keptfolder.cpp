#include "album/keptfolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "album/manifest.h"
#include "output/pximagewriter.h"
#include "palettes/codecs/pxpngcodec.h"
#include "palettes/pxreadstream.h"
#include "system/atomicfile.h"
#include "system/folderswap.h"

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
  if (name.size() < 5 || name.size() > 120 || name.front() == '.' || !name.ends_with(".png")) return false;
  for (char c : name)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' || c == '.'))
      return false;
  return true;
}

// --- writing ----------------------------------------------------------------------------------

TWork WriteKeptWork(const std::string& target, TKeptSnapshot snapshot, const TKeptImageFetcher& fetch,
                    const std::atomic<bool>* cancel, const std::function<void(int)>& afterImage) {
  const std::string parent = std::filesystem::absolute(target).parent_path().string();
  platform::MakePrivateFolder(parent);
  const std::string folder = platform::MakeFolderBeside(target);
  try {
    TWork& work = snapshot.Work;
    int written = 0;
    for (const TKeptImage& image : snapshot.Images) {
      if (cancel != nullptr && cancel->load()) throw EWorkCancelled("The write was given up");
      std::string name;
      if (image.Role == TKeptImage::krEntry) {
        TWorkPalette& palette = image.Palette == 0 ? work.Images : work.Pages;
        name = palette.Entries.at(static_cast<size_t>(image.Index)).File;
      } else {
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(PictureHash(*image.Bitmap)));
        name = (image.Role == TKeptImage::krPage ? "page-" : "picture-") + std::string(hash) + ".png";
        if (image.Role == TKeptImage::krPage)
          work.Easel.PageFile = name;
        else
          work.Easel.Pictures.at(static_cast<size_t>(image.Index)) = name;
      }
      const std::string path = folder + "/" + name;
      const std::string old = target + "/" + name;
      if (Exists(path)) continue;  // the same picture twice
      if (IsPlainEntry(old, S_IFREG) && platform::LinkOrCopyFile(old, path)) {
        // Unchanged since the last write.
      } else if (image.Role == TKeptImage::krEntry) {
        TPxBitmap bitmap;
        if (!fetch(image.Palette, image.Serial, bitmap)) throw EWorkCancelled("An entry changed while it was kept");
        WriteLosslessPngFile(bitmap, path);
      } else {
        WriteLosslessPngFile(*image.Bitmap, path);
      }
      if (afterImage) afterImage(++written);
    }
    if (cancel != nullptr && cancel->load()) throw EWorkCancelled("The write was given up");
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
  return WorkFromJson(manifest, TManifestRules{IsKeptImageName, version >= 2, false});
}

TPxBitmap ReadKeptImage(const std::string& folder, const std::string& name, int width, int height) {
  if (!IsKeptImageName(name)) Damaged("\"" + name + "\" is not a file of the folder");
  const std::string path = folder + "/" + name;
  if (!IsPlainEntry(path, S_IFREG)) Damaged("the image \"" + name + "\" is missing or not a plain file");
  const std::unique_ptr<TPxReadStream> stream = TPxReadStream::OpenFile(path);
  if (!stream) Damaged("the image \"" + name + "\" is missing");
  TPxBitmap bitmap;
  TIOParamsVals params;
  bool read = false;
  try {
    read = ReadPng(*stream, bitmap, params);
  } catch (const std::exception&) {
    read = false;
  }
  if (!read || bitmap.IsEmpty()) Damaged("the image \"" + name + "\" is damaged");
  if ((width > 0 && bitmap.Width() != width) || (height > 0 && bitmap.Height() != height))
    Damaged("the image \"" + name + "\" has the wrong size");
  return bitmap;
}

}  // namespace quill
