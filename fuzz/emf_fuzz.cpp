// Any bytes played as an enhanced metafile (see metafile_fuzz.h).
#include "metafile_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quill::fuzz::RunMetafile(quill::ReadEmf, 'E', quill::fuzz::PutEmfHeader, data, size);
}
