/*
 * Tests TAtomicFile: writes go to a temporary file beside the target and reach it only on Commit,
 * while an object destroyed without Commit leaves the folder as it was. Each test runs in its own
 * scratch folder and checks with Listing that no temporary remains. Failures arrive as
 * EInOutError, whose message names the target and the system's reason, and FileSizeLimit makes
 * writes fail part way, as a full disk would.
 */
#include "system/atomicfile.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "system/errors.h"

#include "scratchfolder.h"

namespace quill::platform {
namespace {

class AtomicFile : public TScratchFolderTest {
 protected:
  AtomicFile() : TScratchFolderTest("quill-atomic-") {}

  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  // Only constructs the object, so these checks expect failures to show before anything is
  // written; "(no error)" makes a missing throw visible in the comparison.
  static std::string ErrorOf(const std::string& target) {
    try {
      TAtomicFile file(target);
    } catch (const EInOutError& error) {
      return error.what();
    }
    return "(no error)";
  }

};

TEST_F(AtomicFile, CommitReplacesTheTargetWithTheNewMaskedModeAndLeavesNothingElse) {
  const std::string target = folder_ + "/page.bin";
  // The old text is longer than the new one, so a leftover tail would show had the target been
  // rewritten in place.
  Put(target, "the earlier page, longer than the new one");
  // The old mode 0600 differs from the expected 0640, which shows the new file takes its mode from
  // the umask and not from the file it replaces.
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  const mode_t oldMask = ::umask(027);
  {
    TAtomicFile file(target);
    EXPECT_NE(file.TemporaryName(), target);
    EXPECT_EQ(file.TemporaryName().rfind(folder_ + "/", 0), 0u) << "created beside the target";
    file.Write("new ", 4);
    file.Write("page", 4);
    // Overwrites the first byte, so "new page" becomes "New page" and the size stays 8.
    file.WriteAt(0, "N", 1);
    EXPECT_EQ(file.Size(), 8u);
    EXPECT_EQ(Contents(target), "the earlier page, longer than the new one") << "untouched before Commit";
    file.Commit();
    EXPECT_TRUE(file.TemporaryName().empty());
  }
  ::umask(oldMask);
  EXPECT_EQ(Contents(target), "New page");
  struct stat info;
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u) << "0666 less the umask 027";
  // No temporary file is left beside the target.
  EXPECT_EQ(Listing(), std::set<std::string>{"page.bin"});
}

TEST_F(AtomicFile, AFileNeverCommittedLeavesNoTraceAndTheEarlierFileIntact) {
  const std::string target = folder_ + "/page.bin";
  Put(target, "earlier");
  {
    TAtomicFile file(target);
    file.Write("abandoned", 9);
  }
  EXPECT_EQ(Contents(target), "earlier");
  EXPECT_EQ(Listing(), std::set<std::string>{"page.bin"});

  { TAtomicFile file(folder_ + "/fresh.bin"); }
  // A target that never existed is not created either.
  EXPECT_EQ(Listing(), std::set<std::string>{"page.bin"});
}

TEST_F(AtomicFile, ATargetThatIsASymbolicLinkStaysOneAndItsFileIsReplaced) {
  const std::string real = folder_ + "/real.bin";
  const std::string link = folder_ + "/link.bin";
  Put(real, "earlier");
  // A relative link; the lstat below checks the link itself, not the file it points to.
  ASSERT_EQ(::symlink("real.bin", link.c_str()), 0);
  {
    TAtomicFile file(link);
    file.Write("new", 3);
    file.Commit();
  }
  struct stat info;
  ASSERT_EQ(::lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(Contents(real), "new");
  EXPECT_EQ(Listing(), (std::set<std::string>{"link.bin", "real.bin"}));
}

// Whatever name the temporary takes beside this one must also fit within 255 bytes.
TEST_F(AtomicFile, ANameAtTheLengthLimitIsStillWritten) {
  const std::string target = folder_ + "/" + std::string(250, 'n') + ".jpg";  // 254 of 255 bytes
  {
    TAtomicFile file(target);
    file.Write("x", 1);
    file.Commit();
  }
  EXPECT_EQ(Contents(target), "x");
  EXPECT_EQ(Listing().size(), 1u);
}

TEST_F(AtomicFile, ErrorsNameTheTargetAndTheSystemsReason) {
  const std::string missing = folder_ + "/no such folder/page.jpg";
  EXPECT_EQ(ErrorOf(missing), "Cannot create file \"" + missing + "\". No such file or directory");

  Put(folder_ + "/plain", "x");
  const std::string underFile = folder_ + "/plain/page.jpg";
  EXPECT_EQ(ErrorOf(underFile), "Cannot create file \"" + underFile + "\". Not a directory");

  EXPECT_EQ(ErrorOf(folder_ + "/"), "Cannot create file \"" + folder_ + "/\". Is a directory");

  // A folder where the file should go is known at once, before anything is
  // written, also through a link, and nothing is staged beside it.
  const std::string folder = folder_ + "/album.pdf";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::symlink("album.pdf", (folder_ + "/linked.pdf").c_str()), 0);
  EXPECT_EQ(ErrorOf(folder), "Cannot create file \"" + folder + "\". Is a directory");
  EXPECT_EQ(ErrorOf(folder_ + "/linked.pdf"), "Cannot create file \"" + folder_ + "/linked.pdf\". Is a directory");
  // Nothing was staged beside the folder or the link.
  EXPECT_EQ(Listing(), (std::set<std::string>{"plain", "album.pdf", "linked.pdf"}));
  ::unlink((folder_ + "/linked.pdf").c_str());
  ::rmdir(folder.c_str());
}

// Lowers the file-size limit of this process for its lifetime, with the
// signal that would otherwise end the process ignored, so that writes past
// the limit fail with EFBIG the way a full disk fails.
class FileSizeLimit {
 public:
  // Only the soft limit is lowered, and the old limit and handler are kept for the destructor to
  // restore.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

TEST_F(AtomicFile, AWriteFailingPartWayKeepsTheEarlierFileAndRemovesThePartialOne) {
  const std::string target = folder_ + "/page.bin";
  Put(target, "earlier");
  const std::vector<char> big(100000, 'x');
  std::string message;
  {
    // With 4096 bytes allowed, the first write of 1000 fits and the second of 100000 fails with
    // EFBIG, whether at Write or at Commit. The limit ends before the checks below.
    FileSizeLimit limit(4096);
    try {
      TAtomicFile file(target);
      file.Write(big.data(), 1000);
      file.Write(big.data(), big.size());
      file.Commit();
    } catch (const EInOutError& error) {
      message = error.what();
    }
  }
  EXPECT_EQ(message, "Cannot create file \"" + target + "\". File too large");
  EXPECT_EQ(Contents(target), "earlier");
  EXPECT_EQ(Listing(), std::set<std::string>{"page.bin"});
}

}  // namespace
}  // namespace quill::platform
