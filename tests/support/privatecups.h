#pragma once
// TPrivateCups: a CUPS server of the test's own, for printing end to end
// without touching the machine's printing system.
//
// It runs cupsd from a fresh folder under the temporary directory with its
// own configuration, spool, logs and socket, and no network port. While it
// lives, this process's CUPS clients (Qt's printing, libcups, lpadmin) reach
// it through CUPS_SERVER; the user's own CUPS settings are kept out by
// pointing HOME and CUPS_SERVERROOT at its folder. The destructor stops the
// server by its process id and removes the folder. The server dies with the
// test process, too, should the test crash.
//
// Queues print through cups-pdf, which writes one PDF per job into the
// folder its system configuration names (by default ~/PDF of the user who
// printed, as the passwd file has it); PdfOfJob finds them there.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace quill::testing {

class TPrivateCups {
 public:
  // Starts the server and waits until it answers; raises std::runtime_error
  // when it cannot. Needs root, as cupsd's backends do.
  TPrivateCups();
  ~TPrivateCups();
  TPrivateCups(const TPrivateCups&) = delete;
  TPrivateCups& operator=(const TPrivateCups&) = delete;

  static bool RunningAsRoot();

  const std::filesystem::path& Folder() const { return folder_; }
  std::string Socket() const { return (folder_ / "cups.sock").string(); }

  // Adds an enabled cups-pdf queue, the server's default when asked.
  void AddPdfQueue(const std::string& name, bool makeDefault);
  // Makes the queue refuse new jobs.
  void RejectJobs(const std::string& name);

  struct TJob {
    int Id = 0;
    std::string Title;
    int State = 0;  // ipp_jstate_t
  };
  // Every job the server has had, completed ones too, by id.
  std::vector<TJob> Jobs() const;
  // Waits until no job is waiting or printing; false after `timeout`.
  bool WaitUntilIdle(std::chrono::seconds timeout) const;

  // The PDF cups-pdf wrote for the job titled `title`, or an empty path.
  static std::filesystem::path PdfOfJob(const std::string& title);
  // The last lines of the server's error log, for failure messages.
  std::string ErrorLog() const;

  // Runs a program (no shell) with this server's environment and waits for
  // it; raises std::runtime_error with its output when it fails.
  void Run(const std::vector<std::string>& argv) const;

 private:

  std::filesystem::path folder_;
  int pid_ = -1;
  std::string savedHome_;
  bool hadHome_ = false;
};

}  // namespace quill::testing
