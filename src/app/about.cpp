/*
 * Sets the about dialog's object name, caption and fixed client size.
 */
#include "app/about.h"

namespace quill {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About"));
  setFixedSize(kClientWidth, kClientHeight);
}

}  // namespace quill
