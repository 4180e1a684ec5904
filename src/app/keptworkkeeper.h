#pragma once
// TKeptWorkKeeper: keeps the main window's work while the program runs. It
// brings the kept work back at start-up, writes it a few seconds after the
// last change (in the background: the interface thread only takes a cheap
// snapshot and lends one palette image at a time) and once more when the
// window closes.
//
// Changes are told by the window's change events (NoteChange): the work is
// read only to be written, a few seconds after the last change and never
// while a mouse button is held. An idle program reads nothing.
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "album/keptfolder.h"
#include "app/keptwork.h"
#include "system/filelock.h"

namespace quill {

class TForm1;

class TKeptWorkKeeper : public QObject {
 public:
  static constexpr int kPollMilliseconds = 1000;
  static constexpr int kQuietMilliseconds = 3000;

  // With `fresh` nothing is read, and the kept work stays as it is until
  // this run first writes: it is then set aside (renamed) instead of being
  // replaced, so a fresh start loses nothing either.
  TKeptWorkKeeper(TForm1& form, TKeptWorkPlace place, bool fresh);
  ~TKeptWorkKeeper() override;

  // Takes the kept work's lock, brings the kept work back into the window
  // (unless fresh) and starts polling; the help strip says that the work is
  // coming back while it does. Damaged kept work, or work of a newer
  // version, is set aside and the window stays empty. When another window
  // holds the lock, nothing is read nor ever written. The returned text
  // tells the user what happened (empty when there was nothing to bring back).
  QString Restore();
  // Writes the work now, on the calling (interface) thread, after giving up
  // a background write; then stops. Called before the window empties.
  void WriteOnClose();

  // Something in the work changed: the window calls this from its change
  // events. Ignored while the kept work comes back.
  void NoteChange();
  // One look at the changes told since the last one: starts a write once
  // the work has been quiet long enough. The timer calls it while changes
  // wait to be written; tests call it directly with their own clock.
  void Poll(std::chrono::steady_clock::time_point now);
  bool Writing() const { return worker_.joinable(); }
  // Waits for a background write and takes its result.
  void WaitForWrite();
  bool Stopped() const { return stopped_; }

  // Which entry files hold which palette image, for linking unchanged ones.
  using TFileMap = std::map<std::pair<int, uint64_t>, std::string>;

 private:
  void StartBackgroundWrite();
  bool FetchOnInterfaceThread(int palette, uint64_t serial, TPxBitmap& bitmap);
  void SetAsideBeforeFirstWrite();
  void JoinWorker();

  TForm1& form_;
  TKeptWorkPlace place_;
  // Held while this window owns the kept work.
  platform::TFileLock lock_;
  bool fresh_;
  // Names this run's entry files apart from those of earlier runs.
  QString runId_;
  bool stopped_ = false;
  bool restoring_ = false;
  bool wroteOnce_ = false;
  QTimer timer_;
  TFileMap files_;
  // A change told and not yet seen by a poll; a change seen and not yet
  // written (since changedAt_); any change told in this run.
  bool changeTold_ = false;
  bool unwritten_ = false;
  bool changedThisRun_ = false;
  std::chrono::steady_clock::time_point changedAt_{};
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> workerDone_{false};
  unsigned generation_ = 0;
  // Set by the worker, taken by the interface thread.
  struct TResult {
    bool ok = false;
    TWork written;
    TFileMap files;
  };
  TResult result_;
};

}  // namespace quill
