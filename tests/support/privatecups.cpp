// A private CUPS server for end-to-end printing tests.
#include "privatecups.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quill::testing {

namespace fs = std::filesystem;

namespace {

// Tools are named by absolute path because Spawn starts them with execv, which does not search
// PATH. Every queue is made from the cups-pdf PPD named here.
constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kLpadmin = "/usr/sbin/lpadmin";
constexpr const char* kCupsReject = "/usr/sbin/cupsreject";
constexpr const char* kPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd";

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Starts `argv` with stdout and stderr into `log`; the child is ended when
// this thread ends. Returns its process id.
pid_t Spawn(const std::vector<std::string>& argv, const fs::path& log) {
  std::vector<char*> args;
  // execv takes non-const pointers but leaves the strings unchanged; the pointers stay valid while
  // `argv` lives, and the list ends with the null that execv needs.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Close-on-exec keeps this descriptor out of the program, but the copies dup2 makes on 1 and 2
  // do not carry the flag, so output still reaches the log, appended after earlier runs.
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (out < 0) throw std::runtime_error("cannot open " + log.string());
  // Taken before fork so the child can tell whether its parent died before the death signal was
  // armed: then getppid no longer matches, and the child exits with 127 instead of running
  // unwatched.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    const int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, STDIN_FILENO);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out);
  if (pid < 0) throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

// Readiness of cupsd is judged by whether anything accepts a connection on the socket path; the
// zeroed address and the length limit keep sun_path terminated.
bool Answers(const std::string& socketPath) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return ok;
}

}  // namespace

bool TPrivateCups::RunningAsRoot() { return geteuid() == 0; }

TPrivateCups::TPrivateCups() {
  std::string pattern = (fs::temp_directory_path() / "quill-cups-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder");
  folder_ = pattern;
  // The filters run as lp: they must reach the folder and write its tmp.
  chmod(folder_.c_str(), 0755);
  for (const char* sub : {"spool", "tmp", "cache", "state", "log", "ppd", "ssl"})
    fs::create_directory(folder_ / sub);
  const group* lp = getgrnam("lp");
  if (lp == nullptr) throw std::runtime_error("there is no group lp");
  // tmp belongs to root and group lp with mode 0770, so the filters running as lp can write there.
  if (chown((folder_ / "tmp").c_str(), 0, lp->gr_gid) != 0 || chmod((folder_ / "tmp").c_str(), 0770) != 0)
    throw std::runtime_error("cannot prepare " + (folder_ / "tmp").string());

  const std::string root = folder_.string();
  // The server listens only on the socket inside the folder, every location allows every client,
  // /admin included, and no authentication is required, so lpadmin runs without a password.
  WriteFile(folder_ / "cupsd.conf",
            "Listen " + Socket() + "\n"
            "LogLevel info\n"
            "WebInterface No\n"
            "Browsing No\n"
            "DefaultAuthType None\n"
            "PreserveJobHistory Yes\n"
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
  // Every path cupsd writes to lies inside the folder, and FileDevice No makes it refuse file:
  // device URIs.
  WriteFile(folder_ / "cups-files.conf",
            "ServerRoot " + root + "\n"
            "RequestRoot " + root + "/spool\n"
            "TempDir " + root + "/tmp\n"
            "CacheDir " + root + "/cache\n"
            "StateDir " + root + "/state\n"
            "AccessLog " + root + "/log/access_log\n"
            "ErrorLog " + root + "/log/error_log\n"
            "PageLog " + root + "/log/page_log\n"
            "Printcap " + root + "/printcap\n"
            "FileDevice No\n"
            "Sandboxing Relaxed\n"
            "User lp\nGroup lp\nSystemGroup root\n");

  // Clients of this process talk to this server only, with no user or
  // system settings of their own.
  const char* home = std::getenv("HOME");
  hadHome_ = home != nullptr;
  if (hadHome_) savedHome_ = home;
  setenv("HOME", root.c_str(), 1);
  // The variables reach the tools that Run starts, while cupsSetServer points this process's own
  // libcups calls, such as Jobs, at the socket. LPDEST and PRINTER are dropped so that no queue
  // named in the environment overrides the server's default.
  setenv("CUPS_SERVER", Socket().c_str(), 1);
  setenv("CUPS_SERVERROOT", root.c_str(), 1);
  unsetenv("LPDEST");
  unsetenv("PRINTER");
  cupsSetServer(Socket().c_str());

  // -f keeps cupsd in the foreground, so pid_ is cupsd itself and the destructor can signal and
  // reap it.
  pid_ = Spawn({kCupsd, "-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"},
               folder_ / "log" / "cupsd.out");
  // Polls up to 200 times, 50 ms apart, ten seconds in all. The check after the loop decides, and
  // the tail of the error log goes into the exception.
  for (int i = 0; i < 200 && !Answers(Socket()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!Answers(Socket())) throw std::runtime_error("cupsd does not answer:\n" + ErrorLog());
}

TPrivateCups::~TPrivateCups() {
  // SIGTERM comes first, then up to 100 polls 50 ms apart (five seconds), then SIGKILL and a
  // blocking wait, so the server is reaped either way.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
      ended = waitpid(pid_, &status, WNOHANG) == pid_;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  cupsSetServer(nullptr);
  unsetenv("CUPS_SERVER");
  unsetenv("CUPS_SERVERROOT");
  if (hadHome_) setenv("HOME", savedHome_.c_str(), 1);
  std::error_code ignored;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(folder_, ignored);
}

void TPrivateCups::Run(const std::vector<std::string>& argv) const {
  // Every tool appends to the same tools.out, so the message on failure also holds the output of
  // earlier runs.
  const pid_t pid = Spawn(argv, folder_ / "log" / "tools.out");
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::ifstream in(folder_ / "log" / "tools.out");
    std::stringstream text;
    text << in.rdbuf();
    throw std::runtime_error(argv[0] + " failed:\n" + text.str());
  }
}

void TPrivateCups::AddPdfQueue(const std::string& name, bool makeDefault) {
  // -E enables the queue and lets it accept jobs. Making it the default takes a second lpadmin
  // call, made only once the queue exists.
  Run({kLpadmin, "-h", Socket(), "-p", name, "-E", "-v", "cups-pdf:/", "-P", kPdfPpd});
  if (makeDefault) Run({kLpadmin, "-h", Socket(), "-d", name});
}

void TPrivateCups::RejectJobs(const std::string& name) {
  Run({kCupsReject, "-h", Socket(), name});
}

std::vector<TPrivateCups::TJob> TPrivateCups::Jobs() const {
  cups_job_t* jobs = nullptr;
  // Covers all printers (null name), all users (0) and finished jobs too; when the call fails,
  // count is not positive and the result stays empty.
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  std::vector<TJob> result;
  for (int i = 0; i < count; ++i)
    result.push_back(TJob{jobs[i].id, jobs[i].title ? jobs[i].title : "", jobs[i].state});
  cupsFreeJobs(count, jobs);
  // Sorted by id so that callers see jobs in the order the server numbered them, whatever order it
  // sends them in.
  std::sort(result.begin(), result.end(), [](const TJob& a, const TJob& b) { return a.Id < b.Id; });
  return result;
}

// Pending, held and processing are the IPP states below stopped; stopped, canceled, aborted and
// completed all count as idle. A zero timeout returns false without asking the server, and polls
// are 200 ms apart.
bool TPrivateCups::WaitUntilIdle(std::chrono::seconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    const std::vector<TJob> jobs = Jobs();
    if (std::none_of(jobs.begin(), jobs.end(),
                     [](const TJob& j) { return j.State < IPP_JSTATE_STOPPED; }))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

fs::path TPrivateCups::PdfOfJob(const std::string& title) {
  const passwd* user = getpwuid(getuid());
  if (user == nullptr) return {};
  const fs::path folder = fs::path(user->pw_dir) / "PDF";
  // cups-pdf names the file after the title with spaces made underscores,
  // and may add more after it: the title is followed by no further digit.
  std::string prefix = title;
  // For example, "My page" gives the prefix My_page: My_page.pdf and My_page-job_3.pdf match, but
  // My_page2.pdf does not. A missing folder yields no entries and so an empty path; among several
  // matches, directory order decides.
  std::replace(prefix.begin(), prefix.end(), ' ', '_');
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(".pdf") &&
        !std::isdigit(static_cast<unsigned char>(name[prefix.size()])))
      return entry.path();
  }
  return {};
}

std::string TPrivateCups::ErrorLog() const {
  std::ifstream in(folder_ / "log" / "error_log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string tail;
  // Keeps at most the last 40 lines: with 100 lines it starts at index 60. A missing log gives an
  // empty string.
  for (size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i)
    tail += lines[i] + "\n";
  return tail;
}

}  // namespace quill::testing
