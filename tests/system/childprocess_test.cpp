#include "system/childprocess.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace quill::platform {
namespace {

using namespace std::chrono_literals;

// Reads one int from the child.
bool ReadInt(TChildPipe& pipe, int& value) { return pipe.ReadExact(&value, sizeof value); }

TEST(RunContained, PassesTheChildsResultBack) {
  int got = 0;
  EXPECT_TRUE(RunContained([](int fd) { int v = 42; return WriteAll(fd, &v, sizeof v); },
                           [&](TChildPipe& pipe) { return ReadInt(pipe, got); }));
  EXPECT_EQ(got, 42);
}

TEST(RunContained, AFaultInTheChildCostsOnlyTheTask) {
  TChildLimits quick;
  quick.WallTime = 1500ms;
  quick.CpuSeconds = 5;
  struct Case {
    const char* name;
    std::function<bool(int)> work;
  };
  const std::vector<Case> cases = {
      {"crash", [](int) { ::raise(SIGSEGV); return true; }},
      {"abort", [](int) -> bool { std::abort(); }},
      {"reports failure", [](int) { return false; }},
      {"throws", [](int) -> bool { throw std::runtime_error("library error"); }},
      {"hangs", [](int) { for (;;) ::pause(); return true; }},
      {"spins", [](int) { volatile uint64_t n = 0; for (;;) n = n + 1; return true; }},
      {"half an answer", [](int fd) { const char c = 1; return WriteAll(fd, &c, 1); }},
  };
  const uint64_t faults = ContainedFaults();
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    int got = 0;
    EXPECT_FALSE(RunContained(c.work, [&](TChildPipe& pipe) { return ReadInt(pipe, got); }, quick)) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.name;
  }
  // The crash, the abort, the hang and the spin count as faults.
  EXPECT_EQ(ContainedFaults() - faults, 4u);
  // The parent goes on working.
  int got = 0;
  EXPECT_TRUE(RunContained([](int fd) { int v = 7; return WriteAll(fd, &v, sizeof v); },
                           [&](TChildPipe& pipe) { return ReadInt(pipe, got); }));
  EXPECT_EQ(got, 7);
}

TEST(RunContained, TheChildsMemoryLimitStopsARunawayAllocation) {
  // 64 MiB more than the child has, then blocks of 16 MiB until one is
  // refused: the child says how many it got (or dies of the refusal),
  // long before it would have touched 16 GiB.
  const auto start = std::chrono::steady_clock::now();
  int got = -1;
  const bool ok = RunContained(
      [](int fd) {
        LimitChildMemory(64ull << 20);
        int blocks = 0;
        for (; blocks < 1024; ++blocks) {
          char* block = static_cast<char*>(std::malloc(16 << 20));
          if (block == nullptr) break;
          std::memset(block, 1, 16 << 20);
        }
        return WriteAll(fd, &blocks, sizeof blocks);
      },
      [&](TChildPipe& pipe) { return ReadInt(pipe, got); });
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  if (ok) {
    EXPECT_LT(got, 8);
  }
}

}  // namespace
}  // namespace quill::platform
