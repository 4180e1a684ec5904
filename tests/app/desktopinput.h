#pragma once
// The pointer and the keys of a person at an X display, from xdotool: they go
// through the X server and the window manager, so that focus, activation and
// shortcuts behave as on a desktop. For tests run by CTest under Xvfb with
// openbox; each test skips itself where there is no X display or no xdotool.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QPoint>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <initializer_list>

namespace quill {

class TDesktopInput {
 public:
  // Whether the desktop is there; `why` says what is missing when not.
  bool Available(QString* why = nullptr) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
      if (why != nullptr) *why = QStringLiteral("needs an X display");
      return false;
    }
    xdotool_ = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool_.isEmpty() && why != nullptr) *why = QStringLiteral("needs xdotool");
    return !xdotool_.isEmpty();
  }

  // Runs xdotool with `arguments`, then lets the X events reach the window.
  void Run(const QStringList& arguments, int settleMs = 300) const {
    QProcess run;
    run.start(xdotool_, arguments);
    EXPECT_TRUE(run.waitForFinished(10000)) << arguments.join(' ').toStdString();
    if (settleMs > 0) QTest::qWait(settleMs);
  }
  static QStringList PointerTo(const QWidget* w, QPoint p) {
    const QPoint g = w->mapToGlobal(p);
    return {QStringLiteral("mousemove"), QString::number(g.x()), QString::number(g.y())};
  }
  void MoveTo(const QWidget* w, QPoint p) const { Run(PointerTo(w, p)); }
  void Click(const QWidget* w, QPoint p, int clicks = 1) const {
    Run(PointerTo(w, p) + QStringList{QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks),
                                      QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
  }
  void Click(const QWidget* w) const { Click(w, w->rect().center()); }
  // Presses at `from`, moves through the points `via` and lets go at `to`.
  void Drag(const QWidget* w, QPoint from, QPoint to, std::initializer_list<QPoint> via) const {
    Run(PointerTo(w, from) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")});
    for (QPoint p : via) Run(PointerTo(w, p));
    Run(PointerTo(w, to) + QStringList{QStringLiteral("mouseup"), QStringLiteral("1")});
  }
  void Keys(const char* keys) const { Run({QStringLiteral("key"), QString::fromLatin1(keys)}); }
  void Type(const char* text, int delayMs = 40) const {
    Run({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs), QString::fromLatin1(text)});
  }

  // The screen as the person sees it, saved as `name` in QUILL_SCREENSHOT_DIR
  // when that is set.
  static void Screenshot(const char* name) {
    const QByteArray folder = qgetenv("QUILL_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromLatin1(name)));
  }

 private:
  QString xdotool_;
};

}  // namespace quill
