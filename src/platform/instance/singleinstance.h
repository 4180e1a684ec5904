#pragma once
// One window per user and display.
//
// The first start on a display becomes the window. It takes a lock in the
// user's runtime folder (a folder only the user can reach) and listens on a
// local socket beside it. A later start on the same display finds the lock
// taken, connects, hands over its list of files and ends once the window
// has taken it. The lock is a file lock: it goes with its process however
// that ends, so a window that crashed never keeps the next start from
// becoming the window, and a socket it left behind is replaced.
//
// What passes is a list of paths, as bytes, for the running window to
// open: nothing is decoded on the way, so a name in any encoding arrives as
// it was given. Each side checks that the other runs as the same user; a
// message that is not a list of absolute paths within the limits below, or
// that does not arrive whole within a few seconds, is dropped unanswered.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "system/filelock.h"

class QLocalServer;
class QLocalSocket;

namespace quill {

using TPathList = std::vector<std::string>;

// The message that carries a list: a first line naming the protocol, then
// the number of paths and each path with its length (32-bit, most
// significant byte first).
inline constexpr char kHandOverMagic[] = "QUILLMERE OPEN 1\n";
inline constexpr char kHandOverTaken[] = "TAKEN\n";
// Limits of one message: the paths in it, the bytes of one path (PATH_MAX),
// and the whole.
inline constexpr size_t kMaxHandOverPaths = 65536;
inline constexpr size_t kMaxHandOverPath = 4096;
inline constexpr size_t kMaxHandOverBytes = 16u << 20;

QByteArray EncodeHandOver(const TPathList& paths);

enum class THandOverParse { Incomplete, Complete, Bad };
// Reads a message as received so far: Incomplete until all of it is there,
// Bad as soon as it cannot be a list within the limits (of absolute paths,
// non-empty, without a NUL byte, nothing after the last). With Complete,
// `paths` holds the list.
THandOverParse DecodeHandOver(const QByteArray& message, TPathList& paths);

class TSingleInstance : public QObject {
 public:
  // The lock "<folder>/quillmere-<key>.lock" and the socket
  // "<folder>/quillmere-<key>.socket".
  TSingleInstance(const QString& folder, const QString& key);
  ~TSingleInstance() override;
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // For the running application: the user's runtime folder and a key made
  // of the windowing platform and the display ("xcb-:0", "wayland-wayland-0").
  // Null when the user has no runtime folder: every start is then a window
  // of its own.
  static std::unique_ptr<TSingleInstance> ForThisDisplay();
  // The key for a platform name and a display name; screen numbers of X
  // displays are left out (":0.0" and ":0" are one display).
  static QString DisplayKey(const QString& platform, const QString& display);

  // Takes the lock and listens on the socket: true when no other window of
  // the user runs on the display. When the lock cannot be had for another
  // reason (the folder refuses the file), this start is a window of its
  // own and true is returned as well.
  bool BecomeFirst();

  // Hands `paths` over to the running window: true once it has taken them,
  // false when it cannot be reached or does not answer within
  // `timeoutMilliseconds`.
  bool HandOver(const TPathList& paths, int timeoutMilliseconds);

  // Called on this thread with each list another start handed over.
  std::function<void(TPathList)> OnPathsHandedOver;

  QString LockPath() const;
  QString SocketPath() const;
  // How long a sender has to send its whole message.
  static constexpr int kReceiveMilliseconds = 10000;
  void SetReceiveMilliseconds(int milliseconds) { receiveMilliseconds_ = milliseconds; }

 private:
  void TakeConnection(QLocalSocket* socket);

  int receiveMilliseconds_ = kReceiveMilliseconds;

  QString folder_;
  QString key_;
  platform::TFileLock lock_;
  QLocalServer* server_ = nullptr;
};

}  // namespace quill
