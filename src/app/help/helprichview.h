#pragma once
// THelpRichView: the read-only rich text panel at the bottom of the main
// window, showing one help entry at a time.
#include <QTextBrowser>
#include <QTextCharFormat>

#include "app/help/helpentries.h"

namespace quill {

class THelpRichView : public QTextBrowser {
 public:
  explicit THelpRichView(QWidget* parent = nullptr);

  // Clears the panel, adds the entry's runs in order, lays the text out and
  // repaints at once.
  void ShowEntry(const THelpEntry& entry);

  // The character format of a style of the panel's style sheet.
  static QTextCharFormat StyleFormat(int style);

 protected:
  // With the focus, a frame in the highlight colour is drawn over the
  // panel's edge.
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace quill
