// What assistive technologies learn of the window: every control of the
// help table is named by its help entry's title and described by its body,
// the palettes and the easel show their entries and objects
// (app/accessibility.h), and each change of them is told.
#include <QAccessible>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>

#include "app/accessibility.h"
#include "app/help/helpentries.h"
#include "app/help/helprichview.h"
#include "app/mainwindow.h"
#include "common/win1252.h"

namespace quill {

namespace {

// The title of a help entry, and its body with a line between paragraphs.
std::pair<QString, QString> TitleAndBody(const THelpEntry& entry) {
  std::string title, body;
  for (size_t i = 0; i < entry.size(); ++i) {
    if (i == 0) {
      title = entry[i].Text;
      continue;
    }
    if (entry[i].NewParagraph && !body.empty()) body += '\n';
    body += entry[i].Text;
  }
  return {QString::fromStdString(Win1252ToUtf8(title)).trimmed(),
          QString::fromStdString(Win1252ToUtf8(body)).trimmed()};
}

void Also(TNotifyEvent& event, std::function<void()> also) {
  event = [before = std::move(event), also = std::move(also)](TPxView* sender) {
    if (before) before(sender);
    also();
  };
}

}  // namespace

void TForm1::BindAccessibility() {
  for (std::string_view name : HelpControlNames()) {
    QWidget* control = findChild<QWidget*>(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    if (control == nullptr) continue;
    const auto [title, body] = TitleAndBody(HelpEntryFor(name));
    control->setAccessibleName(title);
    control->setAccessibleDescription(body);
  }
  HelpRichView->setAccessibleName(QStringLiteral("Quillmere Help"));

  // Only while an assistive technology listens is anything compared; and
  // not once a control's window has gone, before the control itself.
  const auto palette = [](TPxViewHost* host) {
    return [host = QPointer<TPxViewHost>(host)] {
      if (host && QAccessible::isActive()) AnnouncePaletteChange(*host);
    };
  };
  Also(MultiView1->OnContentChange, palette(MultiView1Host.get()));
  Also(MultiView2->OnContentChange, palette(MultiView2Host.get()));
  const auto easel = [host = QPointer<TPxViewHost>(VectView1Host.get())] {
    if (host && QAccessible::isActive()) AnnounceEaselChange(*host);
  };
  Also(VectView1->OnVectorialChanged, easel);
  Also(VectView1->OnSelectObject, easel);
  Also(VectView1->TextEditor().OnChange, easel);
}

}  // namespace quill
