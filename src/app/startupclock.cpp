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
  for (;;) {
    const uint64_t now = clock.TickCount();
    const uint64_t second = now / 1000;
    if (second < startSecond || second - startSecond >= kSplashHoldSeconds) break;
    // Sleep to the next whole second instead of spinning on the clock.
    clock.Sleep(static_cast<uint32_t>(1000 - now % 1000));
  }
  clock.Sleep(1);
}

}  // namespace quill
