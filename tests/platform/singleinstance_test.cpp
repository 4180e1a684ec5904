// One window per user and display: the message that carries a list of
// files, and two starts meeting over the lock and the socket in a folder of
// the test's own.
#include "platform/instance/singleinstance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <cstring>
#include <future>
#include <optional>

#include "system/filelock.h"

namespace quill {
namespace {

TEST(HandOverMessage, ListsComeBackByteForByte) {
  const std::vector<TPathList> lists = {
      {},
      {"/home/ann/beach.jpg"},
      {"/home/ann/caf\xe9.png", "/tmp/a b/new\nline.tif", "/x"},
      {std::string("/") + std::string(kMaxHandOverPath - 1, 'n')},
  };
  for (const TPathList& list : lists) {
    const QByteArray message = EncodeHandOver(list);
    TPathList read = {"left over"};
    ASSERT_EQ(DecodeHandOver(message, read), THandOverParse::Complete) << list.size();
    EXPECT_EQ(read, list);
    // Whatever arrived so far is waited on, never refused.
    for (qsizetype cut = 0; cut < message.size(); cut += std::max<qsizetype>(1, message.size() / 200))
      EXPECT_EQ(DecodeHandOver(message.left(cut), read), THandOverParse::Incomplete) << cut;
  }
}

TEST(HandOverMessage, AnythingElseIsRefused) {
  const auto withCount = [](quint32 count) {
    QByteArray message(kHandOverMagic);
    const char bytes[4] = {static_cast<char>(count >> 24), static_cast<char>(count >> 16),
                           static_cast<char>(count >> 8), static_cast<char>(count)};
    return message + QByteArray(bytes, 4);
  };
  const QByteArray one = EncodeHandOver({"/a.png"});
  const struct {
    const char* what;
    QByteArray message;
  } cases[] = {
      {"another protocol", QByteArray("GET / HTTP/1.1\r\n\r\n")},
      {"another version", QByteArray("QUILLMERE OPEN 2\n") + one.mid(17)},
      {"too many paths", withCount(kMaxHandOverPaths + 1)},
      {"an empty path", withCount(1) + QByteArray(4, '\0')},
      {"a relative path", EncodeHandOver({"a.png"})},
      {"a path too long", EncodeHandOver({std::string("/") + std::string(kMaxHandOverPath, 'n')})},
      {"a NUL in a path", EncodeHandOver({std::string("/a\0b.png", 8)})},
      {"bytes after the list", one + "x"},
  };
  for (const auto& c : cases) {
    TPathList read;
    EXPECT_EQ(DecodeHandOver(c.message, read), THandOverParse::Bad) << c.what;
  }
}

TEST(DisplayKey, OneKeyPerDisplayScreensAlike) {
  EXPECT_EQ(TSingleInstance::DisplayKey("xcb", ":0"), "xcb-:0");
  EXPECT_EQ(TSingleInstance::DisplayKey("xcb", ":0.1"), "xcb-:0");
  EXPECT_EQ(TSingleInstance::DisplayKey("xcb", "localhost:10.0"), "xcb-localhost:10");
  EXPECT_NE(TSingleInstance::DisplayKey("xcb", ":1"), TSingleInstance::DisplayKey("xcb", ":0"));
  EXPECT_EQ(TSingleInstance::DisplayKey("wayland", "wayland-0"), "wayland-wayland-0");
  EXPECT_EQ(TSingleInstance::DisplayKey("offscreen", ""), "offscreen");
  EXPECT_EQ(TSingleInstance::DisplayKey("xcb", "/tmp/x/../y:0"), "xcb-_tmp_x_.._y:0");
  EXPECT_EQ(TSingleInstance::DisplayKey("xcb", QString(200, u'a')).size(), 32);
}

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.isValid()); }

  std::unique_ptr<TSingleInstance> Start() const { return std::make_unique<TSingleInstance>(folder.path(), "test"); }

  // Runs `send` on a thread of its own (a later start blocks until it is
  // answered) while this thread's events run, as the window's do.
  template <typename Send>
  auto WhileEventsRun(Send send) {
    auto result = std::async(std::launch::async, send);
    const QDeadlineTimer deadline(20000);
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return result.get();
  }

  // Listens as the first start and collects what it is handed.
  std::unique_ptr<TSingleInstance> First() {
    auto first = Start();
    EXPECT_TRUE(first->BecomeFirst());
    first->OnPathsHandedOver = [this](TPathList paths) { received.push_back(std::move(paths)); };
    return first;
  }

  QTemporaryDir folder;
  std::vector<TPathList> received;
};

TEST_F(SingleInstance, ALaterStartHandsItsFilesToTheFirst) {
  const auto first = First();
  const auto second = Start();
  EXPECT_FALSE(second->BecomeFirst());
  const TPathList files = {"/home/ann/caf\xe9.png", "/home/ann/beach.jpg"};
  EXPECT_TRUE(WhileEventsRun([&] { return second->HandOver(files, 10000); }));
  EXPECT_TRUE(WhileEventsRun([&] { return second->HandOver({}, 10000); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(received, (std::vector<TPathList>{files, {}}));
  // Only the user can reach the socket.
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(first->SocketPath()).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0077, 0u);
}

// The lock goes with the first start, however it ends; the next start
// becomes the window and replaces the socket left behind.
TEST_F(SingleInstance, TheNextStartAfterTheFirstEndedIsTheWindow) {
  {
    auto first = First();
  }
  QFile left(Start()->SocketPath());
  ASSERT_TRUE(left.open(QIODevice::WriteOnly));
  left.close();
  const auto next = First();
  EXPECT_TRUE(WhileEventsRun([&] { return Start()->HandOver({"/a.png"}, 10000); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(received, std::vector<TPathList>{{"/a.png"}});
}

TEST_F(SingleInstance, AWindowThatDoesNotAnswerIsGivenUpOn) {
  platform::TFileLock held;
  ASSERT_EQ(held.Take(QFile::encodeName(Start()->LockPath()).toStdString()), platform::TFileLock::flTaken);
  const auto later = Start();
  EXPECT_FALSE(later->BecomeFirst());
  EXPECT_FALSE(later->HandOver({"/a.png"}, 300));
}

// A sender that does not speak the protocol, or stops half-way, is cut off
// without an answer and hands over nothing.
TEST_F(SingleInstance, BadAndHalfMessagesAreDroppedUnanswered) {
  const auto first = First();
  first->SetReceiveMilliseconds(300);
  const QByteArray whole = EncodeHandOver({"/a.png"});
  for (const QByteArray& message : {QByteArray("GET / HTTP/1.1\r\n\r\n"), whole.left(whole.size() - 2)}) {
    const QByteArray answer = WhileEventsRun([&] {
      QLocalSocket socket;
      socket.connectToServer(first->SocketPath());
      if (!socket.waitForConnected(5000)) return QByteArray("(not connected)");
      socket.write(message);
      socket.waitForBytesWritten(5000);
      while (socket.state() == QLocalSocket::ConnectedState) socket.waitForReadyRead(100);
      return socket.readAll();
    });
    EXPECT_EQ(answer, QByteArray()) << message.toStdString();
  }
  EXPECT_TRUE(received.empty());
}

// A process of another user that reaches the socket (here the folder and
// the socket are opened to everyone on purpose) is not heard.
TEST_F(SingleInstance, AnotherUsersSenderIsNotHeard) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
  const auto first = First();
  const QByteArray socketPath = QFile::encodeName(first->SocketPath());
  ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
  ASSERT_EQ(::chmod(socketPath.constData(), 0777), 0);
  const QByteArray message = EncodeHandOver({"/etc/shadow"});
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // nobody: status 0 when the window cut it off unanswered, 1 when it
    // answered, 2 when the socket could not be reached at all.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.constData(), static_cast<size_t>(socketPath.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(2);
    (void)!::write(fd, message.constData(), static_cast<size_t>(message.size()));
    char reply[16];
    ::_exit(::read(fd, reply, sizeof reply) > 0 ? 1 : 0);
  }
  int status = 0;
  const QDeadlineTimer deadline(20000);
  while (::waitpid(child, &status, WNOHANG) == 0 && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(received.empty());
}

}  // namespace
}  // namespace quill
