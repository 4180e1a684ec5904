#pragma once
// Files staged beside their final names.
//
// Every output is written under a hidden name in the folder of its target
// and renamed into place when complete (atomicfile.h). Those names follow
// one pattern, which tells the program's own staged files from anything
// else in a folder and names the process that made them:
//
//   .<name>.quill-<process id>-<six letters or digits>[.<extension>]
//
// (".quill-<process id>-XXXXXX..." alone when the target's name is too long
// to be repeated). This makes two kinds of cleaning possible:
//
//  - A process keeps the list of staged files it has made and not yet
//    renamed or removed. RemoveStagedFilesOnSignals() makes SIGINT, SIGTERM
//    and SIGHUP remove every file of that list and end the process with
//    128 + the signal's number.
//  - A process killed outright (SIGKILL, a crash, a power cut) cleans up
//    nothing; so before the program first writes into a folder it removes
//    the staged files there whose process no longer runs: regular files of
//    its user, named by the pattern, and nothing else.
//
// Creating, renaming and removing a staged file go through this unit, under
// the list's lock, so that the signal's cleaning never misses a file that
// exists nor races with a rename.
#include <string>

namespace quill::platform {

// True when `name` (a name in a folder, no "/") follows the pattern; then
// `pid` is the process id it carries.
bool IsStagedFileName(const std::string& name, long* pid = nullptr);

// Removes the staged files in `folder` ("" or "." for the working folder)
// whose process has ended: regular files of this user only, never one of a
// running process (this one included). Each folder is looked at once per
// process; later calls for it return at once.
void RemoveStaleStagedFiles(const std::string& folder);

// Creates a new, empty staged file for `destination` (a path), open for
// reading and writing with mode 0600, and adds it to the list. `extension`
// ("" or ".png") ends the name, for writers that choose by extension.
// Returns the descriptor and sets `name`; returns -1 with errno set on
// failure. Removes the folder's stale staged files first.
int CreateStagedFile(const std::string& destination, const std::string& extension, std::string& name);

// Renames staged file `name` to `destination` and takes it off the list.
// Returns 0, or the error number (the file is then left as it was).
int CommitStagedFile(const std::string& name, const std::string& destination);

// Removes staged file `name` and takes it off the list.
void RemoveStagedFile(const std::string& name) noexcept;

// From now on SIGINT, SIGTERM and SIGHUP remove every listed staged file of
// this process and end it with status 128 + the signal. The signals are
// taken by a thread of their own (every other thread blocks them), so call
// this before any other thread starts. A child process forked later gets
// the signals' usual actions back.
void RemoveStagedFilesOnSignals();

// Makes a write beyond the file-size limit (RLIMIT_FSIZE) fail with EFBIG,
// reported like a full disk, instead of SIGXFSZ ending the process.
void IgnoreFileSizeSignal();

}  // namespace quill::platform
