#pragma once
// Folders that replace one another whole: a folder is filled beside its
// final place and then exchanged with the folder it replaces in one rename,
// so that at every moment the final name holds either the old folder or the
// new one, complete.
#include <string>
#include <vector>

#include "system/errors.h"

namespace quill::platform {

// Creates `folder` with mode 0700 (its parents with 0700 too when missing).
// A folder already there is kept and made 0700. Throws EInOutError.
void MakePrivateFolder(const std::string& folder);

// A new, empty, private folder beside `target`, named after it with a
// unique suffix ("<target>.new-XXXXXX"). Throws EInOutError.
std::string MakeFolderBeside(const std::string& target);

// Flushes the folder's entries to the disk.
void SyncFolder(const std::string& folder);

// Puts `replacement` at `target` in one step: the two are exchanged when
// `target` exists (the old content ends up under the name `replacement`, and
// is removed afterwards), renamed otherwise. Throws EInOutError, leaving
// `target` as it was.
void ReplaceFolder(const std::string& replacement, const std::string& target);

// Renames `folder` to `newName`; false when it could not.
bool RenameFolder(const std::string& folder, const std::string& newName);

// Removes a folder and everything in it. Symbolic links are removed, never
// followed. Errors are ignored.
void RemoveFolderTree(const std::string& folder) noexcept;

// The names in a folder, without "." and ".."; empty when it cannot be read.
std::vector<std::string> FolderNames(const std::string& folder);

// A hard link `link` to `existing`, or a copy when the file system has no
// links. False when neither worked (a partial copy is removed).
bool LinkOrCopyFile(const std::string& existing, const std::string& link);

}  // namespace quill::platform
