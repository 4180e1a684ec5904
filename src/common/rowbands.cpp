#include "common/rowbands.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "system/sysfacts.h"

namespace quill {

void RunInBands(int rows, int bands, const std::function<void(int, int)>& pass) {
  bands = std::clamp(bands, 1, std::max(rows, 1));
  const int bandRows = rows / bands;
  {
    std::vector<std::jthread> workers;
    for (int band = 0; band + 1 < bands; ++band) {
      const int first = band * bandRows;
      try {
        workers.emplace_back([&pass, first, bandRows] { pass(first, first + bandRows); });
      } catch (const std::system_error&) {
        pass(first, first + bandRows);  // no thread to be had: run it here
      }
    }
    pass((bands - 1) * bandRows, rows);
  }  // the workers join here
}

int BandsFor(int64_t pixels) {
  // Starting a thread costs some tens of microseconds: about what copying
  // sixty thousand pixels does.
  constexpr int64_t kPixelsWorthAThread = 64 * 1024;
  if (pixels < 2 * kPixelsWorthAThread) return 1;
  return static_cast<int>(std::clamp<int64_t>(pixels / kPixelsWorthAThread, 1, std::max(platform::ProcessorCount(), 1)));
}

}  // namespace quill
