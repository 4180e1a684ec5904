/*
 * Sends an exception that escapes Qt's event delivery, or one a handler has caught, to a single
 * error report. The report goes to the installed reporter when there is one, otherwise to a
 * critical message box over the active window. notify wraps each event delivery, and
 * ShowCurrentException rethrows the exception being handled to read its message.
 */
#include "platform/widgets/application.h"

#include <QMessageBox>
#include <exception>

namespace quill {

TQuillApplication::TQuillApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TQuillApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ReportError(QString::fromUtf8(error.what()));
  } catch (...) {
    ReportError(QStringLiteral("An unexpected error occurred."));
  }
  // Reached only after an error was reported: the event counts as not handled, and the event loop
  // goes on.
  return false;
}

void TQuillApplication::ShowCurrentException() {
  QString message = QStringLiteral("An unexpected error occurred.");
  try {
    // Must run inside a catch block. The rethrow lets the handlers below test the exception's
    // type.
    throw;
  } catch (const std::exception& error) {
    message = QString::fromUtf8(error.what());
  } catch (...) {
  }
  if (auto* app = dynamic_cast<TQuillApplication*>(QCoreApplication::instance())) {
    app->ReportError(message);
    return;
  }
  QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), message);
}

void TQuillApplication::ReportError(const QString& message) {
  if (reporter_) {
    reporter_(message);
    return;
  }
  QMessageBox::critical(activeWindow(), applicationDisplayName(), message);
}

}  // namespace quill
