/*
 * Builds private folders and swaps complete replacements in. ReplaceFolder exchanges two folders
 * atomically with renameat2 where the kernel offers it, or else moves the old one to
 * "<target>.old" and renames the new one in. Each path syncs the parent after the rename and
 * removes the leftover tree. RemoveFolderTree recurses through FolderNames, using lstat so a link
 * is unlinked, not entered.
 */
#include "system/folderswap.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quill::platform {

namespace {

EInOutError FolderError(const std::string& folder, int error) {
  return EInOutError("Cannot write the folder \"" + folder + "\". " + std::strerror(error));
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // A bare name's parent is the working folder; "/a" has parent "/".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// renameat2 with RENAME_EXCHANGE, through the system call itself so that an
// older C library does not hide it.
int ExchangePaths(const std::string& a, const std::string& b) {
#ifdef SYS_renameat2
  return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE));
#else
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace

void MakePrivateFolder(const std::string& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) throw FolderError(folder, ENOTDIR);
    // Only the permission bits are compared, so a folder already 0700 is left alone.
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) throw FolderError(folder, errno);
    return;
  }
  const std::string parent = ParentOf(folder);
  // Missing parents are made first by recursion, which stops at "." or "/", each its own parent.
  if (parent != folder && ::access(parent.c_str(), F_OK) != 0) MakePrivateFolder(parent);
  // EEXIST counts as success; the chmod after it then sets 0700 whatever the umask or another
  // creator left.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw FolderError(folder, errno);
  ::chmod(folder.c_str(), 0700);
}

std::string MakeFolderBeside(const std::string& target) {
  std::string name = target + ".new-XXXXXX";
  // mkdtemp replaces the six trailing X characters in place, so name holds the created path.
  if (::mkdtemp(name.data()) == nullptr) throw FolderError(target, errno);
  return name;  // mkdtemp creates it 0700
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened is silently not synced.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void ReplaceFolder(const std::string& replacement, const std::string& target) {
  struct stat info {};
  // With no target at all, one plain rename is enough.
  if (::lstat(target.c_str(), &info) != 0) {
    if (::rename(replacement.c_str(), target.c_str()) != 0) throw FolderError(target, errno);
    SyncFolder(ParentOf(target));
    return;
  }
  if (ExchangePaths(replacement, target) != 0) {
    // Without an exchange: the old folder steps aside first, then the new
    // one takes its name. A crash between the two leaves the old folder
    // whole under "<target>.old", where the reader looks for it.
    const int error = errno;
    // Only a missing exchange leads to the fallback; any other failure throws with both folders
    // untouched.
    if (error != ENOSYS && error != EINVAL) throw FolderError(target, error);
    const std::string aside = target + ".old";
    // A leftover ".old" from an interrupted swap is cleared first, since rename cannot put a
    // folder over a non-empty one.
    RemoveFolderTree(aside);
    if (::rename(target.c_str(), aside.c_str()) != 0) throw FolderError(target, errno);
    if (::rename(replacement.c_str(), target.c_str()) != 0) {
      const int renameError = errno;
      ::rename(aside.c_str(), target.c_str());
      throw FolderError(target, renameError);
    }
    SyncFolder(ParentOf(target));
    RemoveFolderTree(aside);
    return;
  }
  SyncFolder(ParentOf(target));
  // After the exchange, replacement names the old content.
  RemoveFolderTree(replacement);
}

bool RenameFolder(const std::string& folder, const std::string& newName) {
  return ::rename(folder.c_str(), newName.c_str()) == 0;
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

void RemoveFolderTree(const std::string& folder) noexcept {
  try {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return;
    if (!S_ISDIR(info.st_mode)) {
      ::unlink(folder.c_str());
      return;
    }
    // Children go first, since rmdir removes only an empty folder.
    for (const std::string& name : FolderNames(folder)) RemoveFolderTree(folder + "/" + name);
    ::rmdir(folder.c_str());
  } catch (...) {
  }
}

bool LinkOrCopyFile(const std::string& existing, const std::string& link) {
  // Any link failure, not only a missing link feature, leads to the copy.
  if (::link(existing.c_str(), link.c_str()) == 0) return true;
  const int in = ::open(existing.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // O_EXCL makes an existing file at link a failure instead of overwriting it.
  const int out = ::open(link.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // write may take fewer bytes than asked, so the rest of each block is written in a loop.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        ok = false;
        break;
      }
      done += put;
    }
    if (!ok) break;
  }
  // fsync and close run even after a failed copy, and their own failure also counts.
  ok = ::fsync(out) == 0 && ok;
  ok = ::close(out) == 0 && ok;
  ::close(in);
  if (!ok) ::unlink(link.c_str());
  return ok;
}

}  // namespace quill::platform
