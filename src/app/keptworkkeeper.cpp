#include "app/keptworkkeeper.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaObject>
#include <QRandomGenerator>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "app/mainwindow.h"
#include "system/folderswap.h"

namespace quill {

TKeptWorkKeeper::TKeptWorkKeeper(TForm1& form, TKeptWorkPlace place, bool fresh)
    : form_(form),
      place_(std::move(place)),
      fresh_(fresh),
      runId_(QString::number(QRandomGenerator::system()->generate64(), 36)) {
  timer_.setInterval(kPollMilliseconds);
  connect(&timer_, &QTimer::timeout, this, [this] { Poll(std::chrono::steady_clock::now()); });
}

TKeptWorkKeeper::~TKeptWorkKeeper() {
  cancel_ = true;
  JoinWorker();
}

void TKeptWorkKeeper::JoinWorker() {
  if (worker_.joinable()) worker_.join();
  workerDone_ = false;
}

QString TKeptWorkKeeper::Restore() {
  QString message;
  // Only one window owns the kept work: one that closed last would replace
  // the other's.
  try {
    platform::MakePrivateFolder(place_.Base());
  } catch (const std::exception&) {
  }
  if (lock_.Take(place_.LockFile()) == platform::TFileLock::flHeldElsewhere) {
    stopped_ = true;
    return QStringLiteral("Another Quillmere window keeps its work in %1; the work of this window is not kept "
                          "when it closes.")
        .arg(QString::fromStdString(place_.Base()));
  }
  place_.RemoveLeftovers();
  const std::string folder = place_.Readable();
  if (!fresh_ && !folder.empty()) {
    restoring_ = true;
    form_.ShowKeptWorkMessage(QStringLiteral("Your work of the last session is coming back…"));
    try {
      form_.RestoreWork(folder, files_);
      restoring_ = false;
      message = QStringLiteral("Your work of the last session is back.");
    } catch (const EWorkCancelled&) {
      // The window was closed while the work came back: the kept work stays
      // as it is, and nothing more is written.
      restoring_ = false;
      stopped_ = true;
      return {};
    } catch (const EWorkNewer& error) {
      restoring_ = false;
      form_.StartEmpty();
      files_.clear();
      const std::string aside = place_.SetAside();
      message = QStringLiteral("The work kept from the last session was written by a newer version of "
                               "Quillmere and was not opened. It was set aside in %1.")
                    .arg(QString::fromStdString(aside));
      (void)error;
    } catch (const std::exception& error) {
      restoring_ = false;
      form_.StartEmpty();
      files_.clear();
      const std::string aside = place_.SetAside();
      message = QStringLiteral("The work kept from the last session could not be read back (%1); the "
                               "program starts empty. The kept work was set aside in %2.")
                    .arg(QString::fromLocal8Bit(error.what()), QString::fromStdString(aside));
    }
  }
  // The window's own steps while the work came back are no changes, and
  // what was just read back needs no writing. Work that could not be read
  // back (the window starts empty) is written at the first change.
  changeTold_ = false;
  unwritten_ = false;
  changedThisRun_ = false;
  return message;
}

void TKeptWorkKeeper::NoteChange() {
  if (restoring_ || stopped_) return;
  changeTold_ = true;
  changedThisRun_ = true;
  if (!timer_.isActive()) timer_.start();
}

void TKeptWorkKeeper::Poll(std::chrono::steady_clock::time_point now) {
  if (stopped_) return;
  if (worker_.joinable()) {
    if (!workerDone_) return;
    WaitForWrite();
  }
  if (changeTold_) {
    changeTold_ = false;
    unwritten_ = true;
    changedAt_ = now;
    return;
  }
  if (!unwritten_) {
    timer_.stop();  // nothing waits to be written
    return;
  }
  if (QGuiApplication::mouseButtons() != Qt::NoButton) return;
  if (now - changedAt_ < std::chrono::milliseconds(kQuietMilliseconds)) return;
  StartBackgroundWrite();
}

void TKeptWorkKeeper::SetAsideBeforeFirstWrite() {
  if (wroteOnce_ || !fresh_) return;
  place_.SetAside();
}

void TKeptWorkKeeper::StartBackgroundWrite() {
  SetAsideBeforeFirstWrite();
  wroteOnce_ = true;
  unwritten_ = false;
  TKeptSnapshot snapshot = form_.SnapshotWork(files_, runId_);
  cancel_ = false;
  workerDone_ = false;
  const unsigned generation = ++generation_;
  worker_ = std::thread([this, snapshot = std::move(snapshot), generation]() mutable {
    TResult result;
    try {
      std::vector<TKeptImage> images = snapshot.Images;
      result.written = WriteKeptWork(place_.Current(), std::move(snapshot),
                                     [this](int palette, uint64_t serial, TPxBitmap& bitmap) {
                                       return FetchOnInterfaceThread(palette, serial, bitmap);
                                     },
                                     &cancel_);
      for (const TKeptImage& image : images)
        if (image.Role == TKeptImage::krEntry) {
          const TWorkPalette& palette = image.Palette == 0 ? result.written.Images : result.written.Pages;
          result.files[{image.Palette, image.Serial}] = palette.Entries[static_cast<size_t>(image.Index)].File;
        }
      result.ok = true;
    } catch (const EWorkCancelled&) {
    } catch (const std::exception& error) {
      std::fprintf(stderr, "quillmere: the work could not be kept: %s\n", error.what());
    }
    (void)generation;
    result_ = std::move(result);
    workerDone_.store(true, std::memory_order_release);
  });
}

void TKeptWorkKeeper::WaitForWrite() {
  if (!worker_.joinable()) return;
  // The worker borrows palette images through this thread's event loop.
  while (!workerDone_.load(std::memory_order_acquire))
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  JoinWorker();
  TResult result = std::move(result_);
  result_ = TResult{};
  if (result.ok)
    files_ = std::move(result.files);
  else
    unwritten_ = true;  // tried again at the next poll
}

bool TKeptWorkKeeper::FetchOnInterfaceThread(int palette, uint64_t serial, TPxBitmap& bitmap) {
  struct TRequest {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool ok = false;
    TPxBitmap bitmap;
  };
  auto request = std::make_shared<TRequest>();
  // Runs on the interface thread, between its other events; dropped when
  // the keeper is gone first.
  QMetaObject::invokeMethod(
      this,
      [this, request, palette, serial] {
        TPxBitmap copy;
        const bool ok = !cancel_ && form_.CopyEntryImage(palette, serial, copy);
        const std::lock_guard lock(request->mutex);
        request->bitmap = std::move(copy);
        request->ok = ok;
        request->finished = true;
        request->done.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(request->mutex);
  while (!request->finished) {
    if (cancel_) throw EWorkCancelled("The write was given up");
    request->done.wait_for(lock, std::chrono::milliseconds(20));
  }
  bitmap = std::move(request->bitmap);
  return request->ok;
}

void TKeptWorkKeeper::WriteOnClose() {
  if (stopped_) return;
  if (restoring_) {
    // Half the work is back: writing it would replace the whole.
    stopped_ = true;
    return;
  }
  timer_.stop();
  cancel_ = true;
  JoinWorker();
  cancel_ = false;
  result_ = TResult{};
  stopped_ = true;
  // A fresh start that changed nothing leaves the earlier kept work alone.
  if (!wroteOnce_ && fresh_ && !changedThisRun_) return;
  SetAsideBeforeFirstWrite();
  wroteOnce_ = true;
  try {
    WriteKeptWork(place_.Current(), form_.SnapshotWork(files_, runId_),
                  [this](int palette, uint64_t serial, TPxBitmap& bitmap) {
                    return form_.CopyEntryImage(palette, serial, bitmap);
                  });
  } catch (const std::exception& error) {
    // The window closes all the same; the work kept last stays whole.
    std::fprintf(stderr, "quillmere: the work could not be kept: %s\n", error.what());
  }
  // The window no longer owns the kept work once it is written.
  lock_.Release();
}

}  // namespace quill
