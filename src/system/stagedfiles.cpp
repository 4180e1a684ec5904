#include "system/stagedfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace quill::platform {

namespace {

constexpr const char kMark[] = ".quill-";
constexpr size_t kMarkLength = sizeof kMark - 1;
constexpr size_t kRandomLength = 6;        // mkostemps' XXXXXX
constexpr size_t kLongestExtension = 10;   // ".avif", ".targa": short

// The staged files this process has made and not yet renamed or removed.
// Never destroyed: the signal thread may still look at it while the
// process exits.
struct TStagedList {
  std::mutex lock;
  std::set<std::string> names;
};
TStagedList& List() {
  static auto* list = new TStagedList;
  return *list;
}

// The folders already cleared of stale staged files by this process.
struct TSweptFolders {
  std::mutex lock;
  std::set<std::string> folders;
};
TSweptFolders& Swept() {
  static auto* swept = new TSweptFolders;
  return *swept;
}

bool IsAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether `tail`, what follows ".quill-", is "<pid>-XXXXXX[.ext]".
bool ParseTail(const std::string& tail, long* pid) {
  size_t i = 0;
  long value = 0;
  while (i < tail.size() && tail[i] >= '0' && tail[i] <= '9' && i < 10) {
    value = value * 10 + (tail[i] - '0');
    ++i;
  }
  if (i == 0 || value <= 0 || value > INT_MAX || i >= tail.size() || tail[i] != '-') return false;
  ++i;
  for (size_t k = 0; k < kRandomLength; ++k, ++i)
    if (i >= tail.size() || !IsAlphanumeric(tail[i])) return false;
  if (i < tail.size()) {
    if (tail[i] != '.') return false;
    const size_t extension = tail.size() - i - 1;
    if (extension == 0 || extension > kLongestExtension) return false;
    for (++i; i < tail.size(); ++i)
      if (!IsAlphanumeric(tail[i])) return false;
  }
  if (pid != nullptr) *pid = value;
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ProcessHasEnded(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// Signals that end the process after its staged files are removed.
sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

// Waits for one of the ending signals; then removes the staged files and
// ends the process. The list stays locked, so no staged file is made or
// renamed after the cleaning.
void CleanUpOnSignal(sigset_t signals) {
  int signal = 0;
  while (sigwait(&signals, &signal) != 0) {
  }
  TStagedList& list = List();
  list.lock.lock();
  for (const std::string& name : list.names) ::unlink(name.c_str());
  ::_exit(128 + signal);
}

}  // namespace

bool IsStagedFileName(const std::string& name, long* pid) {
  if (name.empty() || name[0] != '.' || name.find('/') != std::string::npos) return false;
  for (size_t at = name.rfind(kMark); at != std::string::npos; at = at == 0 ? std::string::npos : name.rfind(kMark, at - 1))
    if (ParseTail(name.substr(at + kMarkLength), pid)) return true;
  return false;
}

void RemoveStaleStagedFiles(const std::string& folder) {
  const std::string path = folder.empty() ? "." : folder;
  {
    TSweptFolders& swept = Swept();
    const std::lock_guard lock(swept.lock);
    if (!swept.folders.insert(path).second) return;
  }
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return;
  const long self = static_cast<long>(::getpid());
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    long pid = 0;
    if (!IsStagedFileName(entry->d_name, &pid) || pid == self || !ProcessHasEnded(pid)) continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) stale.emplace_back(entry->d_name);
  }
  for (const std::string& name : stale) ::unlinkat(::dirfd(dir), name.c_str(), 0);
  ::closedir(dir);
}

int CreateStagedFile(const std::string& destination, const std::string& extension, std::string& name) {
  const std::string folder = FolderOf(destination);
  RemoveStaleStagedFiles(folder);
  const std::string mark = kMark + std::to_string(::getpid()) + "-XXXXXX";
  TStagedList& list = List();
  const std::lock_guard lock(list.lock);
  int error = 0;
  // A target name near the length limit leaves no room for the mark: the
  // short name serves then.
  for (const std::string& pattern : {folder + "/." + BaseNameOf(destination) + mark + extension, folder + "/" + mark + extension}) {
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkostemps(buffer.data(), static_cast<int>(extension.size()), O_CLOEXEC);
    error = errno;
    if (fd >= 0) {
      name = buffer.data();
      list.names.insert(name);
      return fd;
    }
    if (error != ENAMETOOLONG) break;
  }
  errno = error;
  return -1;
}

int CommitStagedFile(const std::string& name, const std::string& destination) {
  TStagedList& list = List();
  const std::lock_guard lock(list.lock);
  if (::rename(name.c_str(), destination.c_str()) != 0) return errno;
  list.names.erase(name);
  return 0;
}

void RemoveStagedFile(const std::string& name) noexcept {
  TStagedList& list = List();
  const std::lock_guard lock(list.lock);
  ::unlink(name.c_str());
  list.names.erase(name);
}

void RemoveStagedFilesOnSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    const sigset_t signals = EndingSignals();
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A forked child (a decoder run apart) is ended by these signals as usual.
    ::pthread_atfork(nullptr, nullptr, [] {
      const sigset_t ending = EndingSignals();
      ::pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
    });
    std::thread(CleanUpOnSignal, signals).detach();
  });
}

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace quill::platform
