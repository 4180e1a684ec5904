// Any bytes read as HD Photo: the library decodes in a child process, so
// whatever it does with them, this process must get a picture or a clean
// failure. Inputs on which the child died or hung are the library's own
// faults, contained; with QUILL_FUZZ_FAULTS naming a folder they are kept
// there for a look.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "decoder_fuzz.h"
#include "imageformats/hdphoto.h"
#include "system/childprocess.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint64_t faults = quill::platform::ContainedFaults();
  quill::fuzz::RunDecoder(quill::ReadHdPhoto, data, size);
  if (quill::platform::ContainedFaults() != faults) {
    static int kept = 0;
    if (const char* folder = std::getenv("QUILL_FUZZ_FAULTS")) {
      const std::string name = std::string(folder) + "/fault-" + std::to_string(++kept);
      if (FILE* out = std::fopen(name.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
      }
    }
  }
  return 0;
}
