// Builds the user guide: reads the guide's Markdown source and writes it as
// an A4 PDF document.
//
//   quill_helpdoc <guide.md> <guide.pdf>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <cstdio>

namespace {

const QColor kHeadingColor(0, 0, 128);

// Headings in the program's navy, with room above them.
void StyleHeadings(QTextDocument& document) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const int level = block.blockFormat().headingLevel();
    if (level == 0) continue;
    QTextCursor cursor(block);
    QTextBlockFormat format = block.blockFormat();
    format.setTopMargin(level == 1 ? 0 : 14);
    format.setBottomMargin(6);
    cursor.setBlockFormat(format);
    cursor.select(QTextCursor::BlockUnderCursor);
    QTextCharFormat text;
    text.setForeground(kHeadingColor);
    cursor.mergeCharFormat(text);
  }
}

// Tables with room in their cells and thin rules.
void StyleTables(QTextDocument& document) {
  for (QTextFrame* frame : document.rootFrame()->childFrames()) {
    auto* table = qobject_cast<QTextTable*>(frame);
    if (table == nullptr) continue;
    QTextTableFormat format = table->format();
    format.setCellPadding(4);
    format.setCellSpacing(0);
    format.setBorder(1);
    format.setBorderCollapse(true);
    format.setBorderBrush(QColor(160, 160, 164));
    table->setFormat(format);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: quill_helpdoc <guide.md> <guide.pdf>\n");
    return 2;
  }

  QFile source(QString::fromLocal8Bit(argv[1]));
  if (!source.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "quill_helpdoc: cannot read %s\n", argv[1]);
    return 1;
  }
  QTextDocument document;
  document.setDefaultFont(QFont(QStringLiteral("Arial"), 11));
  document.setMarkdown(QString::fromUtf8(source.readAll()), QTextDocument::MarkdownDialectGitHub);
  StyleHeadings(document);
  StyleTables(document);

  // Written beside the target and moved into place, so a failed build never
  // leaves half a guide.
  QSaveFile output(QString::fromLocal8Bit(argv[2]));
  if (!output.open(QIODevice::WriteOnly)) {
    std::fprintf(stderr, "quill_helpdoc: cannot write %s\n", argv[2]);
    return 1;
  }
  {
    QPdfWriter writer(&output);
    writer.setTitle(QStringLiteral("Quillmere User Guide"));
    writer.setCreator(QStringLiteral("Quillmere"));
    writer.setResolution(300);
    // The document keeps its own 2 cm margin on every side of the sheet.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Millimeter));
    document.print(&writer);
  }
  if (!output.commit()) {
    std::fprintf(stderr, "quill_helpdoc: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
