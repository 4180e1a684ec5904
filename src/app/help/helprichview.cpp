/*
 * Provides a read-only text browser for the help panel. The constructor sets its palette, scroll
 * bars and root-frame margins once. ShowEntry refills the text run by run, taking each run's font
 * and colour from StyleFormat. The paint and focus handlers work together to draw the highlight
 * frame while the panel has focus and to remove it when focus leaves.
 */
#include "app/help/helprichview.h"

#include <QPainter>
#include <QPen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>

#include "common/win1252.h"
#include "platform/gui/syscolors.h"

namespace quill {

namespace {

const QColor kPanelBackground(255, 245, 236);
const QColor kNavy(0, 0, 128);
constexpr int kSideMargin = 5;

// Points at 96 pixels per inch, as the panel's texts were designed.
int PointsToPixels(int points) { return (points * 96 + 36) / 72; }

QColor WindowTextColor() {
  const TColor c = ColorToRGB(clWindowText);
  return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

}  // namespace

THelpRichView::THelpRichView(QWidget* parent) : QTextBrowser(parent) {
  setObjectName(QStringLiteral("HelpRichView"));
  setReadOnly(true);
  setOpenLinks(false);
  setFrameShape(QFrame::NoFrame);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setFocusPolicy(Qt::StrongFocus);
  setContextMenuPolicy(Qt::NoContextMenu);

  QPalette pal = palette();
  pal.setColor(QPalette::Base, kPanelBackground);
  pal.setColor(QPalette::Window, kPanelBackground);
  setPalette(pal);

  // The document margin is zero, so only the root frame's margins set the inset: 5 px at each side
  // and 2 at the top. ShowEntry clears the text but keeps these margins.
  document()->setDocumentMargin(0);
  QTextFrameFormat frame = document()->rootFrame()->frameFormat();
  frame.setLeftMargin(kSideMargin);
  frame.setRightMargin(kSideMargin);
  frame.setTopMargin(2);
  document()->rootFrame()->setFrameFormat(frame);
}

QTextCharFormat THelpRichView::StyleFormat(int style) {
  QTextCharFormat format;
  QFont font(QStringLiteral("Arial"));
  // Titles are 9 pt and everything else 8 pt. Through PointsToPixels that is (9*96+36)/72 = 12 px
  // and (8*96+36)/72 = 11 px. Every style other than hsText is bold and navy.
  font.setPixelSize(PointsToPixels(style == hsTitle ? 9 : 8));
  font.setBold(style != hsText);
  format.setFont(font);
  format.setForeground(style == hsText ? WindowTextColor() : kNavy);
  return format;
}

void THelpRichView::paintEvent(QPaintEvent* event) {
  QTextBrowser::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(viewport());
  painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1));
}

void THelpRichView::focusInEvent(QFocusEvent* event) {
  QTextBrowser::focusInEvent(event);
  // paintEvent draws the frame only when hasFocus is true, so the viewport has to repaint on each
  // focus change to add or remove it.
  viewport()->update();
}

void THelpRichView::focusOutEvent(QFocusEvent* event) {
  QTextBrowser::focusOutEvent(event);
  viewport()->update();
}

void THelpRichView::ShowEntry(const THelpEntry& entry) {
  // Keep the root frame's margins: clear the text, not the document.
  QTextCursor cursor(document());
  cursor.select(QTextCursor::Document);
  cursor.removeSelectedText();
  // Resets the block format left over from the previous entry, so the first paragraph starts
  // plain.
  cursor.setBlockFormat(QTextBlockFormat());

  bool first = true;
  for (const THelpRun& run : entry) {
    // The first run goes into the emptied block, so a NewParagraph flag on it adds no blank line
    // at the top.
    if (run.NewParagraph && !first) cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(QString::fromStdString(Win1252ToUtf8(run.Text)), StyleFormat(run.Style));
    first = false;
  }
  moveCursor(QTextCursor::Start);
  repaint();
}

}  // namespace quill
