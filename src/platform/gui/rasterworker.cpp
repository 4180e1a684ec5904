/*
 * Runs a paint callback on a pool thread, blocking the caller until it ends and rethrowing
 * whatever it threw.
 */
#include "platform/gui/rasterworker.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <exception>

namespace quill::platform {

void PaintOnRasterWorker(const std::function<void()>& paint) {
  QThreadPool* pool = QThreadPool::globalInstance();
  if (pool == nullptr || pool->contains(QThread::currentThread())) {
    paint();
    return;
  }
  QSemaphore done;
  std::exception_ptr error;
  pool->start([&] {
    try {
      paint();
    } catch (...) {
      error = std::current_exception();
    }
    done.release();
  });
  // The task captures `done` and `error` by reference, so the caller must block here until the
  // task releases.
  done.acquire();
  if (error) std::rethrow_exception(error);
}

}  // namespace quill::platform
