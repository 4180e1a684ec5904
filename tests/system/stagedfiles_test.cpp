// Staged files: their names, the cleaning of those a killed process left,
// and their removal when the process is stopped by a signal.
#include "system/stagedfiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "scratchfolder.h"

namespace quill::platform {
namespace {

class StagedFiles : public TScratchFolderTest {
 protected:
  StagedFiles() : TScratchFolderTest("quill_staged_") {}

  void Touch(const std::string& name) const {
    const int fd = ::open(Path(name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
};

// The id of a process that has ended (and been reaped).
long EndedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return static_cast<long>(pid);
}

TEST(StagedFileNames, OnlyThePatternWithAProcessIdIsRecognised) {
  const struct {
    const char* name;
    bool staged;
    long pid;
  } cases[] = {
      {".album.pdf.quill-4242-a1B2c3", true, 4242},
      {".c_1.bmp.quill-17-ZZZZZZ.bmp", true, 17},
      {".quill-99-abcdef", true, 99},              // the short form
      {".quill-99-abcdef.png", true, 99},
      {"..c_1.bmp.quill-5-aaaaaa.bmp.quill-6-bbbbbb", true, 6},  // a staged file's own staging
      {".a.quill-1.quill-7-abcdef", true, 7},       // the mark inside the name as well
      {"album.pdf.quill-4242-a1B2c3", false, 0},    // not hidden
      {".album.pdf.quill-4242-a1B2c", false, 0},    // five random letters
      {".album.pdf.quill-4242-a1B2c3d", false, 0},  // seven
      {".album.pdf.quill--a1B2c3", false, 0},       // no process id
      {".album.pdf.quill-0-a1B2c3", false, 0},
      {".album.pdf.quill-99999999999-a1B2c3", false, 0},
      {".album.pdf.quill-12-a1B2c3.", false, 0},    // an empty extension
      {".album.pdf.quill-12-a1B2c3.png.bak", false, 0},
      {".album.pdf.quill-12-a1_2c3", false, 0},
      {".album.pdf.XXXXXX", false, 0},
      {".bashrc", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    long pid = 0;
    EXPECT_EQ(IsStagedFileName(c.name, &pid), c.staged) << c.name;
    if (c.staged) {
      EXPECT_EQ(pid, c.pid) << c.name;
    }
  }
}

// What a killed process left is removed before the next write into the
// folder; files of running processes, other names, folders and links stay.
TEST_F(StagedFiles, StaleFilesOfEndedProcessesGoAndNothingElse) {
  const std::string dead = std::to_string(EndedProcess());
  const std::string alive = std::to_string(::getppid());
  const std::string self = std::to_string(::getpid());
  const std::set<std::string> stale = {".album.pdf.quill-" + dead + "-a1B2c3", ".c_1.bmp.quill-" + dead + "-ZZZZZZ.bmp"};
  const std::set<std::string> kept = {
      ".album.pdf.quill-" + alive + "-a1B2c3",  // its writer still runs
      ".album.pdf.quill-" + self + "-qqqqqq",   // this process's own
      "album.pdf.quill-" + dead + "-a1B2c3",    // not the pattern
      ".album.pdf.quill-" + dead + "-a1B2c3.png.bak",
      "album.pdf",
  };
  for (const std::string& name : stale) Touch(name);
  for (const std::string& name : kept) Touch(name);
  const std::string folder = ".c_2.bmp.quill-" + dead + "-abcdef";
  const std::string link = ".c_3.bmp.quill-" + dead + "-abcdef";
  ASSERT_EQ(::mkdir(Path(folder).c_str(), 0700), 0);
  ASSERT_EQ(::symlink("album.pdf", Path(link).c_str()), 0);

  std::string name;
  const int fd = CreateStagedFile(Path("album.pdf"), "", name);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(name.rfind(Path(".album.pdf.quill-" + self + "-"), 0), 0u) << name;
  EXPECT_TRUE(IsStagedFileName(name.substr(name.rfind('/') + 1)));

  std::set<std::string> expected = kept;
  expected.insert(folder);
  expected.insert(link);
  expected.insert(name.substr(name.rfind('/') + 1));
  EXPECT_EQ(Listing(), expected);
  RemoveStagedFile(name);
  ::rmdir(Path(folder).c_str());
}

TEST_F(StagedFiles, CommittedFilesTakeTheirNameAndRemovedOnesLeaveNothing) {
  std::string first, second;
  const int a = CreateStagedFile(Path("page_1.PNG"), ".PNG", first);
  const int b = CreateStagedFile(Path("page_2.png"), ".png", second);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ::close(a);
  ::close(b);
  EXPECT_EQ(first.substr(first.size() - 4), ".PNG");
  EXPECT_EQ(CommitStagedFile(first, Path("page_1.PNG")), 0);
  RemoveStagedFile(second);
  EXPECT_EQ(Listing(), std::set<std::string>{"page_1.PNG"});
  // A rename that fails leaves the staged file and says why.
  std::string third;
  const int c = CreateStagedFile(Path("page_3.png"), "", third);
  ASSERT_GE(c, 0);
  ::close(c);
  EXPECT_EQ(CommitStagedFile(third, Path("missing/page_3.png")), ENOENT);
  RemoveStagedFile(third);
  EXPECT_EQ(Listing(), std::set<std::string>{"page_1.PNG"});
}

// Each ending signal removes the staged files and ends the process with
// 128 + the signal; a file already renamed into place stays.
TEST_F(StagedFiles, AnEndingSignalRemovesTheStagedFilesAndExitsWith128PlusIt) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      RemoveStagedFilesOnSignals();
      std::string done, waiting, pending;
      int fd = CreateStagedFile(Path("done.pdf"), "", done);
      ::close(fd);
      if (CommitStagedFile(done, Path("done.pdf")) != 0) ::_exit(2);
      ::close(CreateStagedFile(Path("album.pdf"), "", waiting));
      ::close(CreateStagedFile(Path("page_1.jpg"), ".jpg", pending));
      (void)!::write(ready[1], "r", 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(Listing().size(), 3u);
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    EXPECT_EQ(Listing(), std::set<std::string>{"done.pdf"});
    ::unlink(Path("done.pdf").c_str());
  }
}

}  // namespace
}  // namespace quill::platform
