#include "app/utext.h"

namespace quill {

namespace {
constexpr QPoint kFirstPosition(458, 299);
}  // namespace

Tftext::Tftext(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("ftext"));
  setWindowTitle(QStringLiteral("Text Style"));
  setFixedSize(kClientWidth, kClientHeight);
  move(kFirstPosition);
}

}  // namespace quill
