#include "app/startupclock.h"

#include <chrono>
#include <thread>

namespace quill {

TStartupClock SystemStartupClock() {
  return TStartupClock{
      .TickCount =
          [] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
          },
      .Sleep = [](uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); },
  };
}

void HoldForSplash(const TStartupClock& clock) {
  const uint64_t startSecond = clock.TickCount() / 1000;
  const uint64_t endSecond = startSecond + kSplashHoldSeconds;
  for (;;) {
    const uint64_t now = clock.TickCount();
    const uint64_t second = now / 1000;
    if (second >= endSecond) break;
    // A clock that went back would keep the splash up until it caught up
    // again, possibly for long: stop instead.
    if (second < startSecond) break;
    // Sleep to the next whole second instead of spinning on the clock.
    clock.Sleep(static_cast<uint32_t>(1000 - now % 1000));
  }
  clock.Sleep(1);
}

}  // namespace quill
