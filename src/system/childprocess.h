#pragma once
// Work done in a short-lived child process, for libraries that may abort,
// crash, loop or exhaust memory on damaged input: whatever happens to the
// child costs only its result.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quill::platform {

struct TChildLimits {
  size_t maxResultBytes = 0;  // a longer result counts as a failure
  int seconds = 30;           // wall-clock time before the child is killed
  // Memory the child may take beyond what it has when it starts; 0 leaves
  // it alone. The work can raise it with RaiseChildMemory once it knows what
  // it needs. (Not enforced in builds with the address sanitizer, whose
  // shadow memory an address-space limit would break.)
  uint64_t memory = 0;
};

// Forks; the child runs `work`, which fills its result and returns true on
// success, and hands the result back through a pipe. Returns the result, or
// nothing when the work failed or threw, the child died or was killed, or a
// limit was passed. The child ends with _exit, so it neither flushes the
// parent's buffers nor runs its exit handlers.
std::optional<std::vector<uint8_t>> RunInChildProcess(const std::function<bool(std::vector<uint8_t>&)>& work,
                                                      const TChildLimits& limits);

// Inside the work of a child with a memory limit: lets it take `bytes`
// beyond what it had when it started, when that is more than allowed so
// far. Does nothing anywhere else.
void RaiseChildMemory(uint64_t bytes);

}  // namespace quill::platform
