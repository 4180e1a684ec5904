#pragma once
// Wall time and resident memory of the benchmark process, for the
// benchmarks that report what a whole run cost rather than a time per
// iteration.
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

namespace quill::bench {

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Resident memory of the process, from /proc/self/status ("VmRSS", "VmHWM").
inline double ResidentMiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field) + 1)) / 1024;
  return 0;
}

// Starts measuring the peak ("VmHWM") anew from the current resident size.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace quill::bench
