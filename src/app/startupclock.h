#pragma once
// The clock that holds start-up while the splash window is on screen.
//
// The main window's creation waits until the millisecond tick count, taken
// in whole seconds, has advanced by three from its value at entry, so the
// splash stays up for two to three seconds; then it sleeps one millisecond.
// Input is not taken meanwhile; the program's clock answers requests to
// paint while it sleeps (startup.h). The clock is injected so the rule can
// be checked without waiting.
#include <cstdint>
#include <functional>

namespace quill {

struct TStartupClock {
  // Milliseconds from an arbitrary origin, never decreasing.
  std::function<uint64_t()> TickCount;
  // Blocks the calling thread for the given milliseconds.
  std::function<void(uint32_t milliseconds)> Sleep;
};

// The system's monotonic clock and a real sleep.
TStartupClock SystemStartupClock();

// The whole seconds the tick count must advance by.
constexpr uint64_t kSplashHoldSeconds = 3;

// Waits by the rule above. Rather than waiting without end, it stops when
// the clock runs backwards.
void HoldForSplash(const TStartupClock& clock);

}  // namespace quill
