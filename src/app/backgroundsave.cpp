#include "app/backgroundsave.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

#include "platform/widgets/application.h"

namespace quill {

namespace {

// How often the bar follows the pages: smooth enough to see it move, rare
// enough to cost nothing.
constexpr int kFollowMilliseconds = 40;

const QString kSavingText = QStringLiteral("Saving Pages...");

}  // namespace

TBackgroundSave::TBackgroundSave(QWidget* window, TShowing showing)
    : QObject(window), window_(window), showing_(std::move(showing)), timer_(new QTimer(this)) {
  timer_->setInterval(kFollowMilliseconds);
  connect(timer_, &QTimer::timeout, this, [this] { Follow(); });
}

bool TBackgroundSave::eventFilter(QObject* watched, QEvent* event) {
  // Esc belongs to the save while one runs, whichever control of the window
  // has the focus; in a dialog it is the dialog's.
  if (event->type() == QEvent::KeyPress && save_) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && widget != nullptr &&
        widget->window() == window_) {
      Stop();
      return true;
    }
  }
  // Closing the window stops the save: its threads end with the window.
  if (event->type() == QEvent::Close && watched == window_ && save_) Stop();
  return QObject::eventFilter(watched, event);
}

TBackgroundSave::~TBackgroundSave() {
  if (save_) save_->Stop();
  save_.reset();  // waits for the pages under way
}

bool TBackgroundSave::Start(std::unique_ptr<TPageSave> save, TWords words) {
  if (save_ || !save) return false;
  save_ = std::move(save);
  words_ = std::move(words);
  showing_.caption->setText(kSavingText);
  showing_.bar->setRange(0, std::max(save_->PageCount(), 1));
  showing_.bar->setValue(0);
  showing_.bar->show();
  showing_.help(words_.title, words_.running);
  QCoreApplication::instance()->installEventFilter(this);
  save_->Start();
  timer_->start();
  return true;
}

void TBackgroundSave::Stop() {
  if (save_) save_->Stop();
}

void TBackgroundSave::Follow() {
  if (!save_) return;
  // A load of images may have taken the bar meanwhile: it is the save's again.
  showing_.caption->setText(kSavingText);
  showing_.bar->setRange(0, std::max(save_->PageCount(), 1));
  showing_.bar->setValue(save_->PagesDone());
  showing_.bar->show();
  if (save_->Done()) End();
}

void TBackgroundSave::End() {
  timer_->stop();
  QCoreApplication::instance()->removeEventFilter(this);
  save_->Wait();
  const std::unique_ptr<TPageSave> save = std::move(save_);
  showing_.bar->hide();
  showing_.bar->setValue(0);
  showing_.caption->clear();
  showing_.help(words_.title, words_.ended(*save));
  // A failure is also shown as every error is, in the error box.
  if (const std::exception_ptr error = save->Error()) {
    try {
      std::rethrow_exception(error);
    } catch (...) {
      TQuillApplication::ShowCurrentException();
    }
  }
}

}  // namespace quill
