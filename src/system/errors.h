#pragma once
// The error types raised across the program. Each carries the message the
// user sees in the error box, so the text is chosen where the error is raised.
#include <stdexcept>
#include <string>

namespace quill {

// Base of every error the program raises on purpose.
class EQuillError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file or stream could not be created, read or written.
class EInOutError : public EQuillError {
 public:
  using EQuillError::EQuillError;
};

// Memory (or the disk that stands in for it) could not be had.
class EOutOfResources : public EQuillError {
 public:
  using EQuillError::EQuillError;
};

}  // namespace quill
