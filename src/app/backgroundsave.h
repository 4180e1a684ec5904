#pragma once
// A save of pages running in the background, as the window shows it: the
// status strip's progress bar follows the pages, Esc stops the save, and the
// help strip says how it ended. The window goes on answering meanwhile.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "output/pagesaving.h"

class QLabel;
class QProgressBar;
class QEvent;
class QTimer;
class QWidget;

namespace quill {

class TBackgroundSave : public QObject {
  Q_OBJECT

 public:
  // Where the save shows itself: the status strip's caption and bar, and
  // the help strip (a title and a message).
  struct TShowing {
    QLabel* caption = nullptr;
    QProgressBar* bar = nullptr;
    std::function<void(const QString& title, const QString& message)> help;
  };
  // What the help strip says while the save runs and when it has ended.
  struct TWords {
    QString title;
    QString running;
    std::function<QString(const TPageSave&)> ended;
  };

  // Esc pressed in `window` stops a running save.
  TBackgroundSave(QWidget* window, TShowing showing);
  // Stops a running save and waits for the pages under way.
  ~TBackgroundSave() override;

  bool Running() const { return save_ != nullptr; }
  // Starts `save` unless one is running (then false, and nothing starts).
  bool Start(std::unique_ptr<TPageSave> save, TWords words);
  // Stops the running save: no page is begun after this.
  void Stop();

 protected:
  // Esc on any control of the window, and the window's closing, while a
  // save runs.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Follows the running save; ends it once its threads are done.
  void Follow();
  void End();

  QWidget* window_;
  TShowing showing_;
  QTimer* timer_;
  std::unique_ptr<TPageSave> save_;
  TWords words_;
};

}  // namespace quill
