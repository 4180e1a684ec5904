#pragma once
// Work done in a short-lived child process, for libraries that may crash,
// hang or allocate without end on damaged input: a fault there costs the
// one task, not the program.
//
// RunContained forks. The child (the calling thread's copy of this process,
// with its standard error sent to /dev/null, the default action for fatal
// signals and a CPU-time limit) runs
// `work`, which writes its result into the pipe it is given and may narrow
// its own address space with LimitChildMemory; the child then ends without
// running exit handlers. The parent meanwhile runs `read` on the other end
// of the pipe, whose reads give up at the deadline. A child that is still
// alive at the deadline, or once `read` has failed, is killed.
//
// Nothing passes through a shell or a file name: the child has the input
// in its copy of the parent's memory.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace quill::platform {

struct TChildLimits {
  std::chrono::milliseconds WallTime{30000};  // for the whole task
  int CpuSeconds = 30;                        // of the child
};

// The parent's end of the pipe.
class TChildPipe {
 public:
  TChildPipe(int fd, std::chrono::steady_clock::time_point deadline) : fd_(fd), deadline_(deadline) {}
  // Reads exactly `count` bytes; false at the end of the data, on an error
  // or at the deadline.
  bool ReadExact(void* data, size_t count);

 private:
  int fd_;
  std::chrono::steady_clock::time_point deadline_;
};

// Writes all of `data` to a pipe; false when the reader has gone.
bool WriteAll(int fd, const void* data, size_t count);

// In the child: limits the address space to what it uses now plus `bytes`,
// so that a runaway allocation fails there instead of exhausting memory.
// Called again, it sets the limit anew (wider or narrower).
void LimitChildMemory(uint64_t bytes);

// How many contained children so far died of a signal or had to be killed
// at the deadline: faults inside the library that cost only their task.
uint64_t ContainedFaults();

// True when `read` returned true and the child ended normally with status 0
// in time. `work` returns false (or throws) to report failure.
bool RunContained(const std::function<bool(int fd)>& work, const std::function<bool(TChildPipe& pipe)>& read,
                  const TChildLimits& limits = {});

}  // namespace quill::platform
