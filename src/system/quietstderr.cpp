#include "system/quietstderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <mutex>

// Present only in a build with a sanitizer, which then writes its reports
// to the descriptor given.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace quill::platform {

namespace {

std::mutex gMutex;
int gOpen = 0;
int gSaved = -1;

void ReportTo(int fd) {
  if (__sanitizer_set_report_fd != nullptr) __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
}

}  // namespace

TQuietStandardError::TQuietStandardError() {
  std::lock_guard lock(gMutex);
  if (gOpen++ > 0) return;
  std::fflush(stderr);
  gSaved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (gSaved < 0 || null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
    // Nothing to be quiet with: standard error stays as it is.
    if (null >= 0) ::close(null);
    if (gSaved >= 0) ::close(gSaved);
    gSaved = -1;
    return;
  }
  ::close(null);
  ReportTo(gSaved);
}

TQuietStandardError::~TQuietStandardError() {
  std::lock_guard lock(gMutex);
  if (--gOpen > 0 || gSaved < 0) return;
  std::fflush(stderr);
  ::dup2(gSaved, STDERR_FILENO);
  ::close(gSaved);
  gSaved = -1;
  ReportTo(STDERR_FILENO);
}

}  // namespace quill::platform
