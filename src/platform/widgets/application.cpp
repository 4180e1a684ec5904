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
  return false;
}

void TQuillApplication::ReportError(const QString& message) {
  if (reporter_) {
    reporter_(message);
    return;
  }
  QMessageBox::critical(activeWindow(), applicationDisplayName(), message);
}

}  // namespace quill
