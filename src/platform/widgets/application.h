#pragma once
// TQuillApplication: the application object. An exception that escapes an
// event handler is shown in the standard error box and the program goes on.
#include <QApplication>
#include <QString>
#include <functional>

namespace quill {

class TQuillApplication : public QApplication {
 public:
  TQuillApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // Replaces the error box (tests record the message instead).
  using TErrorReporter = std::function<void(const QString& message)>;
  void SetErrorReporter(TErrorReporter reporter) { reporter_ = std::move(reporter); }

  // Shows the exception being handled as an escaping one is shown. For
  // handlers that stop their error before it unwinds through Qt's own
  // frames, which are not built to be unwound.
  static void ShowCurrentException();

 private:
  void ReportError(const QString& message);
  TErrorReporter reporter_;
};

}  // namespace quill
