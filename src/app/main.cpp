// Quillmere: lay out photographs on printable pages.
#include <QWidget>

#include "platform/widgets/application.h"

int main(int argc, char** argv) {
  quill::TQuillApplication app(argc, argv);
  quill::TQuillApplication::setApplicationName(QStringLiteral("Quillmere"));
  quill::TQuillApplication::setApplicationDisplayName(QStringLiteral("Quillmere"));

  QWidget window;
  window.setWindowTitle(QStringLiteral("Quillmere"));
  window.resize(716, 606);
  window.show();
  return quill::TQuillApplication::exec();
}
