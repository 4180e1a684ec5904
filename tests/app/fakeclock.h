#pragma once
// A start-up clock for tests: time moves only when start-up sleeps.
#include <cstdint>
#include <functional>
#include <vector>

#include "app/startupclock.h"

namespace quill {

struct TFakeClock {
  uint64_t now = 0;
  std::vector<uint32_t> sleeps;
  // Called at every sleep, before time moves on.
  std::function<void()> whileSleeping;

  TStartupClock Clock() {
    return TStartupClock{
        .TickCount = [this] { return now; },
        .Sleep =
            [this](uint32_t ms) {
              if (whileSleeping) whileSleeping();
              sleeps.push_back(ms);
              now += ms;
            },
    };
  }
};

}  // namespace quill
