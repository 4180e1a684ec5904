// Any bytes played as a Windows metafile (see metafile_fuzz.h).
#include "metafile_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quill::fuzz::RunMetafile(quill::ReadWmf, 'W', quill::fuzz::PutWmfHeader, data, size);
}
