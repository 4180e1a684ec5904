/*
 * Reports facts about the machine: the processors the process may use, total and free physical
 * memory, and free disk space for a path. Each falls back, or gives none, when the system cannot
 * say.
 */
#include "system/sysfacts.h"

#include <sched.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace quill::platform {

int ProcessorCount() {
  // The affinity mask is what the process may actually use (containers and
  // taskset narrow it); fall back to the online count.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  // The result is never below 1.
  return online > 0 ? static_cast<int>(online) : 1;
}

std::optional<uint64_t> TotalPhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return std::nullopt;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

std::optional<uint64_t> AvailablePhysicalMemory() {
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // Zero available pages is a valid answer here, unlike the total.
  if (pages < 0 || pageSize <= 0) return std::nullopt;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

std::optional<uint64_t> FreeDiskSpace(const std::string& path) {
  struct statvfs facts {};
  if (path.empty() || ::statvfs(path.c_str(), &facts) != 0) return std::nullopt;
  // f_bavail counts blocks an unprivileged user may take, in f_frsize units: 1000 blocks of 4096
  // bytes give 4096000 bytes.
  return static_cast<uint64_t>(facts.f_bavail) * static_cast<uint64_t>(facts.f_frsize);
}

}  // namespace quill::platform
