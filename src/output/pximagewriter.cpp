#include "output/pximagewriter.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "imageformats/encoding.h"
#include "system/atomicfile.h"

namespace quill {

namespace {

using WriterFunction = void (*)(const TPxBitmap&, const TIOParamsVals&, platform::TAtomicFile&);

struct TBuiltInWriter {
  const char* extension;
  WriterFunction write;
};

// The extensions each built-in writer claims.
constexpr TBuiltInWriter kWriters[] = {
    {".jpg", writers::WriteJpeg},   {".jpeg", writers::WriteJpeg},  {".jpe", writers::WriteJpeg},
    {".jif", writers::WriteJpeg},   {".gif", writers::WriteGif},    {".tif", writers::WriteTiff},
    {".tiff", writers::WriteTiff},  {".fax", writers::WriteTiff},   {".g3f", writers::WriteTiff},
    {".g3n", writers::WriteTiff},   {".pcx", writers::WritePcx},    {".png", writers::WritePng},
    {".bmp", writers::WriteBmp},    {".dib", writers::WriteBmp},    {".rle", writers::WriteBmp},
    {".jp2", writers::WriteJp2},    {".j2k", writers::WriteJ2k},    {".jpc", writers::WriteJ2k},
    {".j2c", writers::WriteJ2k},    {".tga", writers::WriteTarga},  {".targa", writers::WriteTarga},
    {".vda", writers::WriteTarga},  {".icb", writers::WriteTarga},  {".vst", writers::WriteTarga},
    {".win", writers::WriteTarga},  {".ppm", writers::WritePpm},    {".pxm", writers::WritePpm},
    {".pgm", writers::WritePgm},    {".pbm", writers::WritePbm},
    // HD Photo
    {".hdp", writers::WriteHdPhoto}, {".wdp", writers::WriteHdPhoto},
    // Today's web and phone formats.
    {".webp", writers::WriteWebp},  {".avif", writers::WriteAvif},
};

WriterFunction BuiltInWriter(const std::string& extension) {
  for (const TBuiltInWriter& writer : kWriters)
    if (extension == writer.extension) return writer.write;
  return nullptr;
}

std::mutex g_registeredMutex;
std::map<std::string, TImageWriter>& Registered() {
  static std::map<std::string, TImageWriter> writers;
  return writers;
}

TImageWriter FindWriter(const std::string& extension) {
  if (extension.empty()) return {};
  if (WriterFunction write = BuiltInWriter(extension)) return write;
  std::lock_guard lock(g_registeredMutex);
  const auto found = Registered().find(extension);
  return found == Registered().end() ? TImageWriter{} : found->second;
}

}  // namespace

std::string ImageFileExtension(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  if (dot == std::string::npos) return {};
  const size_t slash = fileName.rfind('/');
  if (slash != std::string::npos && slash > dot) return {};
  std::string extension = fileName.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

std::string NumberedFileName(const std::string& fileName, int number) {
  const size_t stem = fileName.size() - ImageFileExtension(fileName).size();
  return fileName.substr(0, stem) + "_" + std::to_string(number) + fileName.substr(stem);
}

bool HasImageWriter(const std::string& extension) { return static_cast<bool>(FindWriter(extension)); }

void RegisterImageWriter(const std::string& extension, TImageWriter writer) {
  if (extension.empty() || BuiltInWriter(extension) != nullptr) return;
  std::lock_guard lock(g_registeredMutex);
  if (writer)
    Registered()[extension] = std::move(writer);
  else
    Registered().erase(extension);
}

bool WriteImageFile(const TPxBitmap& page, const TIOParamsVals& params, const std::string& fileName) {
  const TImageWriter write = FindWriter(ImageFileExtension(fileName));
  if (!write) return false;
  platform::TAtomicFile file(fileName);
  try {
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
