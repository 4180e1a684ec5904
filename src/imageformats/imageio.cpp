/*
 * Loads a picture into TPxImageIO. LoadFromFile finds the format by the file test and then by the
 * extension, opens the file and passes it to Decode; LoadFromStream finds the format by the
 * content test. Decode resets the per-read fields and runs the registry's reader for the format.
 * On any failure it frees the bitmap and sets the aborting flag.
 */
#include "imageformats/imageio.h"

#include "imageformats/registry.h"

namespace quill {

TPxImageIO::TPxImageIO() = default;

bool TPxImageIO::LoadFromFile(const std::string& fileName, int32_t fileType) {
  aborting_ = false;
  params_.FileName = fileName;
  if (fileType == 0) fileType = FindFileFormat(fileName);
  if (fileType == 0) {
    const TPxFileFormatInfo* row = FileFormatByExtension(ExtractFileExt(fileName));
    if (!row) {
      aborting_ = true;
      bitmap_->Free();
      return false;
    }
    fileType = row->FileType;
  }
  std::unique_ptr<TPxReadStream> stream = TPxReadStream::OpenFile(fileName);
  if (!stream) {
    params_.FileType = fileType;
    aborting_ = true;
    bitmap_->Free();
    return false;
  }
  return Decode(*stream, fileType);
}

bool TPxImageIO::LoadFromStream(TPxReadStream& stream, int32_t fileType) {
  aborting_ = false;
  if (fileType == 0) fileType = FindStreamFormat(stream);
  return Decode(stream, fileType);
}

bool TPxImageIO::Decode(TPxReadStream& stream, int32_t fileType) {
  params_.FileType = fileType;
  params_.ImageCount = 0;
  params_.Width = 0;
  params_.Height = 0;
  params_.IsNativePixelFormat = false;
  params_.JpegScale = 1;
  params_.JpegDCTMethod = 0;
  params_.BackgroundColor = background_;
  const TPxFileFormatInfo* row = FileFormatInfo(fileType);
  bool ok = false;
  if (row && row->ReadAble && row->Reader) {
    // The reader starts at the caller's position, and the stream is put back there whether the
    // reader succeeds, fails or throws.
    const int64_t start = stream.Position();
    try {
      stream.Seek(start);
      ok = row->Reader(stream, *bitmap_, params_);
    } catch (...) {
      ok = false;
    }
    stream.Seek(start);
  }
  // A reader that reports success but leaves the bitmap empty counts as failing.
  if (ok && bitmap_->IsEmpty()) ok = false;
  if (!ok) {
    bitmap_->Free();
    aborting_ = true;
    return false;
  }
  params_.Width = bitmap_->Width();
  params_.Height = bitmap_->Height();
  // A reader may change BackgroundColor (a GIF's background), and that colour becomes the new
  // Background for later reads.
  background_ = params_.BackgroundColor;
  return true;
}

}  // namespace quill
