#pragma once
// Work done in a short-lived child process, for libraries that may crash,
// hang or allocate without end on damaged input: a fault there costs the
// one task, not the program.
//
// The child is a program of its own, started afresh by exec: the helper
// program (quillmere-helper), whose main hands its command line to
// RunChildTask. Nothing of the parent's state reaches it (a fork of a
// process with live threads could inherit a lock some other thread held and
// wait on it for ever). The child reads its input from its standard input,
// a file the parent hands over, and writes its answer to its standard
// output, a pipe the parent reads through `read`; its standard error goes to
// /dev/null. Nothing passes through a shell: the arguments are handed over
// as they are.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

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

// Writes all of `data` to a descriptor; false when the reader has gone.
bool WriteAll(int fd, const void* data, size_t count);

// In the child: limits the address space to what it uses now plus `bytes`,
// so that a runaway allocation fails there instead of exhausting memory.
// Called again, it sets the limit anew (wider or narrower).
void LimitChildMemory(uint64_t bytes);

// How many children so far died of a signal or had to be killed at the
// deadline: faults inside the library that cost only their task.
uint64_t ContainedFaults();

// The helper program: beside the running program, or in its
// "../libexec/quillmere" folder as installed, or where the build put it.
std::string HelperProgram();
// Makes HelperProgram() answer `path` (for tests and fuzz targets, whose
// programs lie elsewhere); an empty path returns to the search.
void SetHelperProgram(std::string path);

// A task for the helper program: its name and arguments, and what the child
// reads as its standard input: a file the parent keeps open (`Input`), or
// else `Bytes`, which the parent sends through a socket before it reads the
// answer (the child reads them to their end first); with neither, nothing.
struct TChildTask {
  std::string Name;
  std::vector<std::string> Arguments;
  int Input = -1;
  std::span<const uint8_t> Bytes;
};

// Starts the helper program on the task and reads its answer with `read`,
// whose reads give up at the deadline. True when `read` returned true and
// the child ended normally with status 0 in time. A child that is still
// alive at the deadline, or once `read` has failed, is killed.
bool RunContained(const TChildTask& task, const std::function<bool(TChildPipe& pipe)>& read,
                  const TChildLimits& limits = {});

// A file in memory holding `bytes`, positioned at its start, to hand to a
// child as its input; -1 when none can be had. The caller closes it.
int MemoryFileOf(std::span<const uint8_t> bytes);

// --- the child's side ---------------------------------------------------------

// A task of the helper program: given its arguments (after its name), its
// input (descriptor 0) and its output (descriptor 1), it writes its answer
// and returns true, or false to report failure.
using TChildTaskFunction = std::function<bool(std::span<const std::string> arguments, int input, int output)>;

// The helper program's main: takes the CPU limit and the task's name and
// arguments from the command line, runs the task and returns the exit
// status (0 when it succeeded).
int RunChildTask(int argc, char** argv, const std::map<std::string, TChildTaskFunction>& tasks);

}  // namespace quill::platform
