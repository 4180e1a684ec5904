#include "app/help/aboutbox.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <cmath>

#include "platform/widgets/bevel.h"
#include "platform/widgets/gradient.h"

namespace quill {

namespace {

// The white panel, framed by a lowered outer and a raised inner bevel.
class TBevelPanel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(r, Qt::white);
    const QColor shadow(160, 160, 160), light(255, 255, 255), dark(105, 105, 105), face(227, 227, 227);
    DrawBevel(painter, r, shadow, light);                      // lowered outer
    DrawBevel(painter, r.adjusted(1, 1, -1, -1), face, dark);  // raised inner
  }
};

// The program's picture, `size` logical pixels square, rendered from its SVG
// at `ratio` device pixels per logical pixel.
QPixmap ProgramPicture(int size, qreal ratio) {
  const int side = static_cast<int>(std::lround(size * ratio));
  QPixmap picture(side, side);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  QSvgRenderer(QStringLiteral(":/help/program.svg")).render(&painter);
  painter.end();
  picture.setDevicePixelRatio(ratio);
  return picture;
}

constexpr int kPictureSize = 110;

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  setFixedSize(369, 206);

  // Positions inside the panel are the panel's own.
  auto* panel = new TBevelPanel(this);
  panel->setGeometry(8, 8, 353, 153);

  auto* picture = new QLabel(panel);
  picture->setObjectName(QStringLiteral("ProgramIcon"));
  picture->setGeometry(20, 21, kPictureSize, kPictureSize);
  picture_ = picture;
  ShowProgramPicture();

  auto* product = new QLabel(QStringLiteral("Quillmere"), panel);
  product->setObjectName(QStringLiteral("ProductName"));
  product->move(160, 23);
  auto* version = new QLabel(QStringLiteral("Version 1.1"), panel);
  version->setObjectName(QStringLiteral("Version"));
  version->move(160, 39);

  okButton_ = new QPushButton(QStringLiteral("OK"), this);
  okButton_->setObjectName(QStringLiteral("OKButton"));
  okButton_->setGeometry(147, 172, 75, 25);
  okButton_->setDefault(true);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TAboutBox::ShowProgramPicture() {
  const qreal ratio = devicePixelRatioF();
  const QPixmap shown = picture_->pixmap();
  if (shown.isNull() || shown.devicePixelRatio() != ratio) picture_->setPixmap(ProgramPicture(kPictureSize, ratio));
}

bool TAboutBox::event(QEvent* event) {
  // On a screen of another density the picture is rendered for it.
  if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::Show) ShowProgramPicture();
  return QDialog::event(event);
}

void TAboutBox::paintEvent(QPaintEvent*) {
  // The main window's background, drawn as the window draws it.
  QPainter painter(this);
  PaintGradient(painter, rect(), kWindowGradient);
}

}  // namespace quill
