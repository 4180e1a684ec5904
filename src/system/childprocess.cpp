#include "system/childprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

extern char** environ;

namespace quill::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kHelperName = "quillmere-helper";
constexpr const char* kCpuOption = "--cpu-seconds";

std::atomic<uint64_t> gFaults{0};
std::mutex gHelperMutex;
std::string gHelperOverride;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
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

// Starts the helper program with the pipe's write end as its standard
// output; -1 when it cannot be started.
pid_t Spawn(const TChildTask& task, const TChildLimits& limits, int output) {
  const std::string program = HelperProgram();
  std::vector<std::string> arguments{program, kCpuOption, std::to_string(limits.CpuSeconds), task.Name};
  arguments.insert(arguments.end(), task.Arguments.begin(), task.Arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (task.Input >= 0)
    posix_spawn_file_actions_adddup2(&actions, task.Input, STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Nothing else of the parent's files reaches the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // Every signal at its default action and none blocked: the parent's
  // handlers and masks are not the child's business.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

// Sends all of `bytes` through the socket before the deadline.
bool Send(int socket, std::span<const uint8_t> bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    pollfd p{socket, POLLOUT, 0};
    const int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

uint64_t ContainedFaults() { return gFaults.load(std::memory_order_relaxed); }

std::string HelperProgram() {
  {
    std::lock_guard lock(gHelperMutex);
    if (!gHelperOverride.empty()) return gHelperOverride;
  }
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path folder = self.parent_path();
    for (const std::filesystem::path& candidate :
         {folder / kHelperName, folder / ".." / "libexec" / "quillmere" / kHelperName})
      if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
#ifdef QUILL_HELPER_BUILD_PATH
  return QUILL_HELPER_BUILD_PATH;
#else
  return kHelperName;
#endif
}

void SetHelperProgram(std::string path) {
  std::lock_guard lock(gHelperMutex);
  gHelperOverride = std::move(path);
}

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

int MemoryFileOf(std::span<const uint8_t> bytes) {
  const int fd = ::memfd_create("quill-input", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (!WriteAll(fd, bytes.data(), bytes.size()) || ::lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool RunContained(const TChildTask& task, const std::function<bool(TChildPipe& pipe)>& read,
                  const TChildLimits& limits) {
  const Clock::time_point deadline = Clock::now() + limits.WallTime;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  // Bytes to hand over go through a socket: a write to a child that has
  // died fails there instead of raising SIGPIPE.
  int feed[2] = {-1, -1};
  TChildTask spawned = task;
  if (task.Input < 0 && !task.Bytes.empty()) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, feed) != 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      return false;
    }
    spawned.Input = feed[1];
  }
  const pid_t pid = Spawn(spawned, limits, fds[1]);
  ::close(fds[1]);
  if (feed[1] >= 0) ::close(feed[1]);
  if (pid < 0) {
    ::close(fds[0]);
    if (feed[0] >= 0) ::close(feed[0]);
    return false;
  }
  bool fed = true;
  if (feed[0] >= 0) {
    fed = Send(feed[0], task.Bytes, deadline);
    ::close(feed[0]);
  }
  bool ok = false;
  if (fed) {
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

int RunChildTask(int argc, char** argv, const std::map<std::string, TChildTaskFunction>& tasks) {
  int next = 1;
  if (next + 1 < argc && std::string(argv[next]) == kCpuOption) {
    const rlim_t seconds = static_cast<rlim_t>(std::max(1L, std::strtol(argv[next + 1], nullptr, 10)));
    const rlimit cpu{seconds, seconds + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
    next += 2;
  }
  if (next >= argc) return 2;
  const auto task = tasks.find(argv[next]);
  if (task == tasks.end()) return 2;
  const std::vector<std::string> arguments(argv + next + 1, argv + argc);
  // A fault ends the child at once, by its signal, so that the parent can
  // tell it from a refusal: no handler installed at start-up (a sanitizer's)
  // turns it into an exit status.
  for (int fatal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(fatal, SIG_DFL);
  bool ok = false;
  try {
    ok = task->second(arguments, STDIN_FILENO, STDOUT_FILENO);
  } catch (...) {
    ok = false;
  }
  return ok ? 0 : 1;
}

}  // namespace quill::platform
