#include "platform/instance/singleinstance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>

namespace quill {

namespace {

constexpr qsizetype kMagicLength = sizeof kHandOverMagic - 1;
// A key longer than this is replaced by a hash of it, so that the socket's
// path stays within what a local socket's address can hold.
constexpr qsizetype kLongestKey = 64;

void AppendNumber(QByteArray& message, quint32 number) {
  char bytes[4];
  qToBigEndian(number, bytes);
  message.append(bytes, 4);
}

// Reads a number at `at`; false when the message ends before it.
bool ReadNumber(const QByteArray& message, qsizetype& at, quint32& number) {
  if (message.size() - at < 4) return false;
  number = qFromBigEndian<quint32>(message.constData() + at);
  at += 4;
  return true;
}

// Whether the process at the other end of `descriptor` runs as this user.
bool SameUser(qintptr descriptor) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
  return length == sizeof peer && peer.uid == ::geteuid();
}

}  // namespace

QByteArray EncodeHandOver(const TPathList& paths) {
  QByteArray message(kHandOverMagic, kMagicLength);
  AppendNumber(message, static_cast<quint32>(paths.size()));
  for (const std::string& path : paths) {
    AppendNumber(message, static_cast<quint32>(path.size()));
    message.append(path.data(), static_cast<qsizetype>(path.size()));
  }
  return message;
}

THandOverParse DecodeHandOver(const QByteArray& message, TPathList& paths) {
  if (static_cast<size_t>(message.size()) > kMaxHandOverBytes) return THandOverParse::Bad;
  const qsizetype compared = std::min(message.size(), kMagicLength);
  if (message.left(compared) != QByteArray(kHandOverMagic, compared)) return THandOverParse::Bad;
  qsizetype at = kMagicLength;
  quint32 count = 0;
  if (!ReadNumber(message, at, count)) return THandOverParse::Incomplete;
  if (count > kMaxHandOverPaths) return THandOverParse::Bad;
  TPathList read;
  for (quint32 i = 0; i < count; ++i) {
    quint32 length = 0;
    if (!ReadNumber(message, at, length)) return THandOverParse::Incomplete;
    if (length == 0 || length > kMaxHandOverPath) return THandOverParse::Bad;
    // The first byte of a path is known before the rest: it must be "/".
    if (at < message.size() && message[at] != '/') return THandOverParse::Bad;
    if (message.size() - at < static_cast<qsizetype>(length)) return THandOverParse::Incomplete;
    std::string path(message.constData() + at, length);
    if (path.find('\0') != std::string::npos) return THandOverParse::Bad;
    read.push_back(std::move(path));
    at += length;
  }
  if (at != message.size()) return THandOverParse::Bad;
  paths = std::move(read);
  return THandOverParse::Complete;
}

TSingleInstance::TSingleInstance(const QString& folder, const QString& key) : folder_(folder), key_(key) {}

TSingleInstance::~TSingleInstance() {
  if (server_ != nullptr) server_->close();
}

QString TSingleInstance::DisplayKey(const QString& platform, const QString& display) {
  QString name = display;
  // An X display "host:number.screen": the screen is left out.
  if (platform == QLatin1String("xcb")) {
    const qsizetype colon = name.lastIndexOf(u':');
    const qsizetype dot = name.indexOf(u'.', colon + 1);
    if (colon >= 0 && dot > colon) name.truncate(dot);
  }
  QString key = name.isEmpty() ? platform : platform + u'-' + name;
  for (QChar& c : key)
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u'-' && c != u'_' && c != u':') c = u'_';
  if (key.size() > kLongestKey)
    key = QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
  return key;
}

std::unique_ptr<TSingleInstance> TSingleInstance::ForThisDisplay() {
  // Qt makes sure the folder is the user's own and closed to others.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) return nullptr;
  const QString platform = QGuiApplication::platformName();
  QString display;
  if (platform == QLatin1String("xcb")) display = qEnvironmentVariable("DISPLAY");
  if (platform.startsWith(QLatin1String("wayland")))
    display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
  return std::make_unique<TSingleInstance>(folder, DisplayKey(platform, display));
}

QString TSingleInstance::LockPath() const { return folder_ + QStringLiteral("/quillmere-") + key_ + QStringLiteral(".lock"); }

QString TSingleInstance::SocketPath() const {
  return folder_ + QStringLiteral("/quillmere-") + key_ + QStringLiteral(".socket");
}

bool TSingleInstance::BecomeFirst() {
  if (lock_.Held()) return true;
  switch (lock_.Take(QFile::encodeName(LockPath()).toStdString())) {
    case platform::TFileLock::flHeldElsewhere: return false;
    case platform::TFileLock::flUnavailable: return true;
    case platform::TFileLock::flTaken: break;
  }
  // A socket left by a window that ended without closing it.
  QLocalServer::removeServer(SocketPath());
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) TakeConnection(socket);
  });
  // Should listening fail, this window still runs; later starts then find
  // nobody to hand over to and say so.
  server_->listen(SocketPath());
  return true;
}

void TSingleInstance::TakeConnection(QLocalSocket* socket) {
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  if (!SameUser(socket->socketDescriptor())) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  // A sender that stops half-way is not waited for.
  QTimer::singleShot(receiveMilliseconds_, socket, [socket] {
    socket->abort();
    socket->deleteLater();
  });
  auto received = std::make_shared<QByteArray>();
  connect(socket, &QLocalSocket::readyRead, socket, [this, socket, received] {
    received->append(socket->readAll());
    TPathList paths;
    switch (DecodeHandOver(*received, paths)) {
      case THandOverParse::Incomplete: return;
      case THandOverParse::Bad:
        socket->abort();
        socket->deleteLater();
        return;
      case THandOverParse::Complete: break;
    }
    received->clear();
    socket->write(kHandOverTaken, sizeof kHandOverTaken - 1);
    socket->flush();
    socket->disconnectFromServer();
    if (OnPathsHandedOver) OnPathsHandedOver(std::move(paths));
  });
}

bool TSingleInstance::HandOver(const TPathList& paths, int timeoutMilliseconds) {
  const QDeadlineTimer deadline(timeoutMilliseconds);
  QLocalSocket socket;
  // The window may be starting: its lock is taken a moment before it
  // listens.
  for (;;) {
    socket.connectToServer(SocketPath());
    if (socket.waitForConnected(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)))) break;
    if (deadline.hasExpired()) return false;
    QThread::msleep(100);
  }
  if (!SameUser(socket.socketDescriptor())) return false;
  socket.write(EncodeHandOver(paths));
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) return false;
  QByteArray answer;
  const QByteArray taken(kHandOverTaken, sizeof kHandOverTaken - 1);
  while (answer.size() < taken.size()) {
    if (socket.bytesAvailable() == 0 &&
        !socket.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1))))
      return false;
    answer.append(socket.read(taken.size() - answer.size()));
  }
  return answer == taken;
}

}  // namespace quill
