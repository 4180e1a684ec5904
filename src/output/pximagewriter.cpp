/*
 * Finds an image writer from the file name's lower-case extension. It looks first in the built-in
 * format registry and then among writers registered at run time, whose map is guarded by a mutex.
 * It writes the page through a TAtomicFile that is committed only after the writer returns. Codec
 * errors come back as file-creation errors that name the file.
 */
#include "output/pximagewriter.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "imageformats/encoding.h"
#include "imageformats/png.h"
#include "imageformats/registry.h"
#include "system/atomicfile.h"

namespace quill {

namespace {

// The registry's writer for the extension (given with its dot, in lower
// case), or null.
TPxWriter BuiltInWriter(const std::string& extension) {
  const TPxFileFormatInfo* row = FileFormatForWriting(extension);
  return row ? row->Writer : nullptr;
}

std::mutex g_registeredMutex;
std::map<std::string, TImageWriter>& Registered() {
  static std::map<std::string, TImageWriter> writers;
  return writers;
}

TImageWriter FindWriter(const std::string& extension) {
  if (extension.empty()) return {};
  // Built-in writers are looked up first, and RegisterImageWriter refuses their extensions, so a
  // registered writer can never shadow one.
  if (TPxWriter write = BuiltInWriter(extension)) return write;
  std::lock_guard lock(g_registeredMutex);
  const auto found = Registered().find(extension);
  return found == Registered().end() ? TImageWriter{} : found->second;
}

}  // namespace

std::string ImageFileExtension(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  if (dot == std::string::npos) return {};
  const size_t slash = fileName.rfind('/');
  // A dot before the last slash belongs to a directory: "dir.v2/scan" has no extension, while
  // "Scan.TIFF" gives ".tiff".
  if (slash != std::string::npos && slash > dot) return {};
  std::string extension = fileName.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

std::string NumberedFileName(const std::string& fileName, int number) {
  const size_t stem = fileName.size() - ImageFileExtension(fileName).size();
  // Example: "page.png" with number 3 gives "page_3.png", and "page" gives "page_3".
  return fileName.substr(0, stem) + "_" + std::to_string(number) + fileName.substr(stem);
}

bool HasImageWriter(const std::string& extension) { return static_cast<bool>(FindWriter(extension)); }

void RegisterImageWriter(const std::string& extension, TImageWriter writer) {
  if (extension.empty() || BuiltInWriter(extension) != nullptr) return;
  std::lock_guard lock(g_registeredMutex);
  // An empty writer removes the registration for that extension.
  if (writer)
    Registered()[extension] = std::move(writer);
  else
    Registered().erase(extension);
}

bool WriteImageFile(const TPxBitmap& page, const TIOParamsVals& params, const std::string& fileName) {
  const TImageWriter write = FindWriter(ImageFileExtension(fileName));
  // Without a writer, no file is opened and nothing is thrown.
  if (!write) return false;
  platform::TAtomicFile file(fileName);
  try {
    // The empty page is thrown inside the try block so that it is reported with the file's name,
    // and Commit is never reached.
    if (page.IsEmpty()) throw writers::ECodecError("The page has no pixels");
    write(page, params, file);
    file.Commit();
  } catch (const writers::ECodecError& error) {
    // The file's own errors (EInOutError) already name it.
    throw platform::CannotCreateFileError(fileName, error.what());
  }
  return true;
}

void WriteLosslessPngFile(const TPxBitmap& image, const std::string& fileName, int compression) {
  platform::TAtomicFile file(fileName);
  try {
    if (image.IsEmpty()) throw writers::ECodecError("The image has no pixels");
    writers::WriteLosslessPng(image, compression, file);
    file.Commit();
  } catch (const writers::ECodecError& error) {
    throw platform::CannotCreateFileError(fileName, error.what());
  }
}

}  // namespace quill
