#include "system/childprocess.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace quill::platform {
namespace {

TEST(RunInChildProcess, HandsBackTheResultOrNothingWhateverBecomesOfTheChild) {
  struct Case {
    const char* what;
    std::function<bool(std::vector<uint8_t>&)> work;
    bool delivers;
  } cases[] = {
      {"success", [](std::vector<uint8_t>& out) { out = {1, 2, 3}; return true; }, true},
      {"an empty result", [](std::vector<uint8_t>& out) { out.clear(); return true; }, true},
      {"failure", [](std::vector<uint8_t>& out) { out = {1}; return false; }, false},
      {"an exception", [](std::vector<uint8_t>&) -> bool { throw std::runtime_error("no"); }, false},
      {"abort", [](std::vector<uint8_t>&) -> bool { std::abort(); }, false},
      {"a signal", [](std::vector<uint8_t>&) -> bool { ::raise(SIGSEGV); return true; }, false},
      {"a result past the limit", [](std::vector<uint8_t>& out) { out.assign(1 << 20, 7); return true; }, false},
      {"past the time", [](std::vector<uint8_t>& out) { ::sleep(5); out = {1}; return true; }, false},
  };
  TChildLimits limits;
  limits.maxResultBytes = 1000;
  limits.seconds = 1;
  for (const Case& c : cases) {
    const std::optional<std::vector<uint8_t>> result = RunInChildProcess(c.work, limits);
    EXPECT_EQ(result.has_value(), c.delivers) << c.what;
    if (result && std::string(c.what) == "success") {
      EXPECT_EQ(*result, (std::vector<uint8_t>{1, 2, 3}));
    }
  }
}

TEST(RunInChildProcess, TheChildsWorkLeavesThisProcessAlone) {
  int value = 1;
  const auto result = RunInChildProcess(
      [&value](std::vector<uint8_t>& out) {
        value = 2;
        out = {static_cast<uint8_t>(value)};
        return true;
      },
      TChildLimits{16, 5, 0});
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)[0], 2);
  EXPECT_EQ(value, 1);
  // Outside a child, raising the allowance changes nothing.
  RaiseChildMemory(uint64_t{1} << 40);
}

}  // namespace
}  // namespace quill::platform
