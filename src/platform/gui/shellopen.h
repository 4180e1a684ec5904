#pragma once
// Opening a document with the desktop's program for its type.
#include <QString>

namespace quill {

enum class TShellOpenResult {
  Opened,
  NoAssociation,  // no program is registered for the document's type
  Failed,         // anything else: a missing file, a handler that did not start
};

// Opens the local file at `path` with the program the desktop associates with
// its type. The path is handed over as a file URL, never through a shell.
TShellOpenResult ShellOpen(const QString& path);

}  // namespace quill
