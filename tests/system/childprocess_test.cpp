#include "system/childprocess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace quill::platform {
namespace {

using namespace std::chrono_literals;

// Runs the tests' own helper program (childtask_helper.cpp).
class RunContainedTest : public ::testing::Test {
 protected:
  void SetUp() override { SetHelperProgram(QUILL_TEST_CHILD_HELPER); }
  void TearDown() override { SetHelperProgram(""); }

  static bool Run(const std::string& task, std::vector<int>& answers, int count = 1, std::vector<std::string> arguments = {},
                  int input = -1, const TChildLimits& limits = {}, std::span<const uint8_t> bytes = {}) {
    answers.assign(static_cast<size_t>(count), -1);
    return RunContained(TChildTask{task, std::move(arguments), input, bytes},
                        [&](TChildPipe& pipe) { return pipe.ReadExact(answers.data(), answers.size() * sizeof(int)); },
                        limits);
  }
};

TEST_F(RunContainedTest, PassesTheTaskItsArgumentsAndInputAndTheAnswerBack) {
  std::vector<int> got;
  EXPECT_TRUE(Run("answer", got, 1, {"42"}));
  EXPECT_EQ(got, std::vector<int>{42});
  // The input is a file in memory the child reads from its start.
  const std::vector<uint8_t> bytes = {1, 2, 3, 250};
  const int input = MemoryFileOf(bytes);
  ASSERT_GE(input, 0);
  EXPECT_TRUE(Run("sum", got, 2, {}, input));
  EXPECT_EQ(got, (std::vector<int>{256, 4}));
  ::close(input);
  // Or the bytes themselves, sent through a socket: more than it buffers.
  std::vector<uint8_t> many(3 << 20, 1);
  many[7] = 9;
  EXPECT_TRUE(Run("sum", got, 2, {}, -1, {}, many));
  EXPECT_EQ(got, (std::vector<int>{(3 << 20) + 8, 3 << 20}));
  // Nothing else of the parent's files reaches the child.
  const int open = ::open("/dev/null", O_RDONLY);  // without close-on-exec
  EXPECT_TRUE(Run("is-open", got, 1, {std::to_string(open)}));
  EXPECT_EQ(got, std::vector<int>{0});
  ::close(open);
}

TEST_F(RunContainedTest, AFaultInTheChildCostsOnlyTheTask) {
  TChildLimits quick;
  quick.WallTime = 3000ms;
  quick.CpuSeconds = 1;
  const uint64_t faults = ContainedFaults();
  for (const char* task : {"crash", "abort", "fails", "throws", "hangs", "spins", "half an answer", "no such task"}) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<int> got;
    EXPECT_FALSE(Run(task, got, 1, {}, -1, quick)) << task;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s) << task;
  }
  // The crash, the abort, the hang and the spin count as faults.
  EXPECT_EQ(ContainedFaults() - faults, 4u);
  // The parent goes on working.
  std::vector<int> got;
  EXPECT_TRUE(Run("answer", got, 1, {"7"}));
  EXPECT_EQ(got, std::vector<int>{7});
}

TEST_F(RunContainedTest, AMissingHelperProgramFailsTheTask) {
  SetHelperProgram("/nonexistent/quillmere-helper");
  std::vector<int> got;
  EXPECT_FALSE(Run("answer", got, 1, {"1"}));
}

TEST_F(RunContainedTest, TheChildsMemoryLimitStopsARunawayAllocation) {
  // Long before it would have touched 16 GiB, the child is refused memory.
  std::vector<int> got;
  if (Run("runaway", got)) {
    EXPECT_LT(got[0], 8);
  }
}

// The child is a program started afresh, not a copy of the parent: threads
// of the parent holding the allocator's locks at the moment it starts
// cannot make it wait.
TEST_F(RunContainedTest, ThreadsAllocatingInTheParentDoNotHoldTheChildUp) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> churn;
  for (int t = 0; t < 2; ++t)
    churn.emplace_back([&stop] {
      while (!stop) {
        std::vector<std::string> garbage(64, std::string(200, 'x'));
        garbage.clear();
      }
    });
  TChildLimits limits;
  limits.WallTime = 20000ms;
  int answered = 0;
  for (int i = 0; i < 40; ++i) {
    std::vector<int> got;
    answered += Run("answer", got, 1, {std::to_string(i)}, -1, limits) && got[0] == i;
  }
  stop = true;
  for (std::thread& thread : churn) thread.join();
  EXPECT_EQ(answered, 40);
}

TEST(HelperProgram, IsFoundWhereTheBuildPutIt) {
  SetHelperProgram("");
  const std::string path = HelperProgram();
  EXPECT_EQ(::access(path.c_str(), X_OK), 0) << path;
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "quillmere-helper");
}

}  // namespace
}  // namespace quill::platform
