#include "system/childprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>

namespace quill::platform {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<uint64_t> gFaults{0};

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// The child's side: limits, the work, and an exit that skips every exit
// handler of the parent's copy.
[[noreturn]] void RunChild(int fd, const std::function<bool(int)>& work, const TChildLimits& limits) {
  if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
    ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
  // A fault ends the child at once: the parent's crash handlers are not
  // the child's business.
  for (int fatal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(fatal, SIG_DFL);
  const rlimit cpu{static_cast<rlim_t>(limits.CpuSeconds), static_cast<rlim_t>(limits.CpuSeconds) + 1};
  ::setrlimit(RLIMIT_CPU, &cpu);
  bool ok = false;
  try {
    ok = work(fd);
  } catch (...) {
    ok = false;
  }
  ::close(fd);
  ::_exit(ok ? 0 : 1);
}

// Waits for the child until the deadline, then kills it; true when it
// ended by itself with status 0.
bool Reap(pid_t pid, Clock::time_point deadline, bool kill) {
  int status = 0;
  if (!kill) {
    for (;;) {
      const pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        if (WIFSIGNALED(status)) gFaults.fetch_add(1, std::memory_order_relaxed);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
      }
      if (done < 0 && errno != EINTR) return false;
      if (Clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Killed here: at the deadline, or because its answer was refused (then
  // only a child that had already died counts as a fault).
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (Clock::now() >= deadline || (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL))
    gFaults.fetch_add(1, std::memory_order_relaxed);
  return false;
}

}  // namespace

uint64_t ContainedFaults() { return gFaults.load(std::memory_order_relaxed); }

bool TChildPipe::ReadExact(void* data, size_t count) {
  auto* bytes = static_cast<uint8_t*>(data);
  while (count > 0) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, MillisecondsLeft(deadline_));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;  // error or deadline
    const ssize_t n = ::read(fd_, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (count > 0) {
    const ssize_t n = ::write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

void LimitChildMemory(uint64_t bytes) {
  // The address space in use: the first field of /proc/self/statm, in pages.
  unsigned long long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  if (pages == 0) return;
  const uint64_t used = static_cast<uint64_t>(pages) * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  // Only the soft limit: a later call, once the work knows what it needs,
  // may widen it again.
  const rlimit space{static_cast<rlim_t>(used + bytes), RLIM_INFINITY};
  ::setrlimit(RLIMIT_AS, &space);
}

bool RunContained(const std::function<bool(int fd)>& work, const std::function<bool(TChildPipe& pipe)>& read,
                  const TChildLimits& limits) {
  const Clock::time_point deadline = Clock::now() + limits.WallTime;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (pid == 0) {
    ::close(fds[0]);
    RunChild(fds[1], work, limits);
  }
  ::close(fds[1]);
  bool ok = false;
  {
    TChildPipe pipe(fds[0], deadline);
    try {
      ok = read(pipe);
    } catch (...) {
      ok = false;
    }
  }
  ::close(fds[0]);
  return Reap(pid, deadline, !ok) && ok;
}

}  // namespace quill::platform
