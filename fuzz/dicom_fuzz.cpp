// Any bytes read as a DICOM file, first and second frame, decoded in this
// process so that the fuzzer sees the library's paths too.
//
// The library checks its input with assertions, and some of its errors
// end in std::terminate. The program decodes in a child process, where
// either only fails the frame; here both jump back out and the input counts
// as refused, so the fuzzer goes on looking for faults in our code.
// (Skipping the library's clean-up leaks memory: run with -detect_leaks=0.)
#include <csetjmp>
#include <exception>

#include "decoder_fuzz.h"
#include "imageformats/dicom.h"

namespace {
std::jmp_buf gAssertion;
bool gDecoding = false;
}  // namespace

extern "C" [[noreturn]] void __assert_fail(const char*, const char*, unsigned int, const char*) noexcept {
  if (gDecoding) std::longjmp(gAssertion, 1);
  __builtin_trap();
}

[[noreturn]] void OnTerminate() {
  if (gDecoding) std::longjmp(gAssertion, 1);
  __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::terminate_handler previous = std::set_terminate(OnTerminate);
  (void)previous;
  for (int frame = 0; frame < 2; ++frame) {
    gDecoding = true;
    if (setjmp(gAssertion) == 0) quill::fuzz::RunDecoder(quill::DecodeDicomFrame, data, size, frame);
    gDecoding = false;
  }
  return 0;
}
