// A helper program for the tests of the contained tasks: tasks that answer,
// read their input, fail in each way a library can, and run away with
// memory.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "system/childprocess.h"

using quill::platform::TChildTaskFunction;
using quill::platform::WriteAll;

namespace {

bool Answer(int output, int value) { return WriteAll(output, &value, sizeof value); }

}  // namespace

int main(int argc, char** argv) {
  const std::map<std::string, TChildTaskFunction> tasks = {
      {"answer", [](auto arguments, int, int out) { return Answer(out, std::atoi(arguments[0].c_str())); }},
      // The sum of the input's bytes, and how many there were.
      {"sum",
       [](auto, int in, int out) {
         unsigned char buffer[4096];
         int sum = 0, count = 0;
         for (;;) {
           const ssize_t n = ::read(in, buffer, sizeof buffer);
           if (n <= 0) break;
           for (ssize_t i = 0; i < n; ++i) sum += buffer[i];
           count += static_cast<int>(n);
         }
         return Answer(out, sum) && Answer(out, count);
       }},
      // Whether descriptor arguments[0] is open in the child.
      {"is-open", [](auto arguments, int, int out) { return Answer(out, ::fcntl(std::atoi(arguments[0].c_str()), F_GETFD) != -1); }},
      {"crash", [](auto, int, int) { ::raise(SIGSEGV); return true; }},
      {"abort", [](auto, int, int) -> bool { std::abort(); }},
      {"fails", [](auto, int, int) { return false; }},
      {"throws", [](auto, int, int) -> bool { throw std::runtime_error("library error"); }},
      {"hangs", [](auto, int, int) { for (;;) ::pause(); return true; }},
      {"spins", [](auto, int, int) { volatile uint64_t n = 0; for (;;) n = n + 1; return true; }},
      {"half an answer", [](auto, int, int out) { const char c = 1; return WriteAll(out, &c, 1); }},
      // 64 MiB more than the child has, then blocks of 16 MiB until one is
      // refused: how many it got.
      {"runaway",
       [](auto, int, int out) {
         quill::platform::LimitChildMemory(64ull << 20);
         int blocks = 0;
         for (; blocks < 1024; ++blocks) {
           char* block = static_cast<char*>(std::malloc(16 << 20));
           if (block == nullptr) break;
           std::memset(block, 1, 16 << 20);
         }
         return Answer(out, blocks);
       }},
  };
  std::_Exit(quill::platform::RunChildTask(argc, argv, tasks));
}
