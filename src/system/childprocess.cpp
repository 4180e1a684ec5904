#include "system/childprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define QUILL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILL_ADDRESS_SANITIZER 1
#endif
#endif

namespace quill::platform {

namespace {

bool WriteAll(int fd, const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

// In a child with a memory limit: its address space when it started, and
// what it may take beyond that now.
uint64_t gChildBase = 0;
uint64_t gChildAllowance = 0;

[[maybe_unused]] uint64_t AddressSpace() {
  // The first field of statm: the whole address space, in pages.
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[64] = {};
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return 0;
  return std::strtoull(text, nullptr, 10) * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

[[maybe_unused]] void ApplyAllowance() {
  const rlimit memory{gChildBase + gChildAllowance, RLIM_INFINITY};
  ::setrlimit(RLIMIT_AS, &memory);
}

[[noreturn]] void RunChild(int fd, const std::function<bool(std::vector<uint8_t>&)>& work,
                           const TChildLimits& limits) {
  // The address-space limit would break the sanitizer's shadow memory.
#ifndef QUILL_ADDRESS_SANITIZER
  if (limits.memory > 0) {
    gChildBase = AddressSpace();
    gChildAllowance = limits.memory;
    if (gChildBase > 0) ApplyAllowance();
  }
#endif
  const rlimit cpu{static_cast<rlim_t>(limits.seconds), static_cast<rlim_t>(limits.seconds) + 1};
  ::setrlimit(RLIMIT_CPU, &cpu);
  bool ok = false;
  std::vector<uint8_t> result;
  try {
    ok = work(result);
  } catch (...) {
    ok = false;
  }
  if (!ok) ::_exit(1);
  const uint64_t size = result.size();
  if (!WriteAll(fd, &size, sizeof size) || !WriteAll(fd, result.data(), result.size())) ::_exit(1);
  ::_exit(0);
}

}  // namespace

void RaiseChildMemory(uint64_t bytes) {
  if (gChildBase == 0 || bytes <= gChildAllowance) return;
  gChildAllowance = bytes;
  ApplyAllowance();
}

std::optional<std::vector<uint8_t>> RunInChildProcess(const std::function<bool(std::vector<uint8_t>&)>& work,
                                                      const TChildLimits& limits) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    ::close(fds[0]);
    RunChild(fds[1], work, limits);
  }
  ::close(fds[1]);

  // Read the size, then the result, until the pipe closes or time runs out.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds);
  std::vector<uint8_t> received;
  bool failed = false;
  uint8_t chunk[1 << 16];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      failed = true;
      break;
    }
    pollfd ready{fds[0], POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) {
      failed = true;
      break;
    }
    const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failed = true;
      break;
    }
    if (got == 0) break;
    if (received.size() + static_cast<size_t>(got) > limits.maxResultBytes + sizeof(uint64_t)) {
      failed = true;
      break;
    }
    received.insert(received.end(), chunk, chunk + got);
  }
  ::close(fds[0]);
  if (failed) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  uint64_t size = 0;
  if (received.size() < sizeof size) return std::nullopt;
  std::memcpy(&size, received.data(), sizeof size);
  if (size != received.size() - sizeof size) return std::nullopt;
  received.erase(received.begin(), received.begin() + sizeof size);
  return received;
}

}  // namespace quill::platform
