#pragma once
// Keeping a library's own chatter off standard error.

namespace quill::platform {

// While it lives, what the process writes to standard error goes to
// /dev/null, for a library that prints its internal failures there (libjxl
// prints a line for every check a damaged file fails, hundreds for one
// file); the program's own messages are written outside its span. Reports
// of the sanitizers, when the program is built with them, still reach the
// real standard error. Spans nest and may be opened from any thread: the
// first opened redirects, the last closed restores.
class TQuietStandardError {
 public:
  TQuietStandardError();
  ~TQuietStandardError();
  TQuietStandardError(const TQuietStandardError&) = delete;
  TQuietStandardError& operator=(const TQuietStandardError&) = delete;
};

}  // namespace quill::platform
