// The Pages Palette's commands: adding the easel's page, copying one page to
// the clipboard, removing pages, and the three outputs: printing, saving
// each page as an image file, and saving all pages into one PDF document.
//
// Saving runs in the background, from the pages as they were when the save
// began: the status strip's bar follows it, Esc stops it, and the help strip
// says how it ended. A failure ends the save, no page is begun after it,
// and its message is shown in the application's error box too. Printing
// runs where it is asked, and its error ends it the same way.
#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QMenu>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <string>

#include "app/albummode.h"
#include "app/backgroundsave.h"
#include "app/imagesavedialog.h"
#include "app/mainwindow.h"
#include "app/pdfsavedialog.h"
#include "app/widgets/speedbutton.h"
#include "output/pagesaving.h"
#include "output/pximagewriter.h"
#include "palettes/pxmultiio.h"
#include "platform/gui/clipboardbitmap.h"
#include "platform/print/printjobs.h"
#include "platform/widgets/application.h"
#include "system/sysfacts.h"

namespace quill {

namespace {

// What the print jobs are called: "Quillmere page 1", "Quillmere page 2"...
constexpr const char* kPrintJobTitle = "Quillmere page";

// The extension a filter row stands for, with its dot: ".png" for
// "Portable Network Graphics (PNG) (*.png)".
std::string FilterExtension(const QString& filter) {
  const qsizetype star = filter.lastIndexOf(QStringLiteral("(*"));
  const qsizetype close = filter.lastIndexOf(u')');
  if (star < 0 || close <= star + 2) return {};
  return filter.mid(star + 2, close - star - 2).toStdString();
}

// The printer and paper of the page setup, as the print jobs take them: the
// paper in its portrait measure, the orientation apart.
TPrinterChoice PrinterChoiceOf(const TPrintSetup& setup) {
  TPrinterChoice choice;
  choice.PrinterName = setup.printerName.toStdString();
  const QSizeF millimetres = setup.paper.size(QPageSize::Millimeter);
  const double shorter = std::min(millimetres.width(), millimetres.height());
  const double longer = std::max(millimetres.width(), millimetres.height());
  choice.PaperWidth = static_cast<int>(std::lround(shorter * 100.0));
  choice.PaperHeight = static_cast<int>(std::lround(longer * 100.0));
  choice.Landscape = setup.orientation == QPageLayout::Landscape;
  return choice;
}

// Runs an output command; its error is shown here rather than left to
// unwind through the button's Qt frames.
template <typename Command>
void ShowingErrors(Command command) {
  try {
    command();
  } catch (...) {
    TQuillApplication::ShowCurrentException();
  }
}

// The pages a save takes into memory, about a dozen A4 pages; the rest are
// copied into temporary files.
constexpr uint64_t kSavedPagesInMemory = uint64_t{256} << 20;

// The message of a failure.
QString ErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("An unknown error occurred.");
  }
}

QString FileNameText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

QString PagesText(int count) {
  return count == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(count);
}

// What the help strip says of a save of pages as image files.
TBackgroundSave::TWords ImageSaveWords(const std::vector<std::string>& names) {
  const QString first = QFileInfo(FileNameText(names.front())).fileName();
  const QString last = QFileInfo(FileNameText(names.back())).fileName();
  const QString folder = QFileInfo(FileNameText(names.front())).absolutePath();
  const QString files = names.size() == 1 ? first : QStringLiteral("%1 \u2026 %2").arg(first, last);
  const int count = static_cast<int>(names.size());
  TBackgroundSave::TWords words;
  words.title = QStringLiteral("Save Pages As Images");
  words.running = QStringLiteral("Saving %1 as %2 in %3 \u2014 Esc stops it.").arg(PagesText(count), files, folder);
  words.ended = [=](const TPageSave& save) {
    if (save.Error())
      return QStringLiteral("Saving failed: %1 %2 of %3 saved.")
          .arg(ErrorText(save.Error()), QString::number(save.FilesWritten()), PagesText(count));
    if (save.Stopped())
      return QStringLiteral("Saving stopped: %1 of %2 saved, each file whole.")
          .arg(QString::number(save.FilesWritten()), PagesText(count));
    if (save.FilesWritten() == 0)
      return QStringLiteral("Nothing was saved: no picture format is written with the extension of \"%1\".").arg(first);
    return QStringLiteral("%1 saved as %2 in %3.").arg(PagesText(count), files, folder);
  };
  return words;
}

// What the help strip says of a save of the pages as one PDF document.
TBackgroundSave::TWords PdfSaveWords(const std::string& fileName, int count) {
  const QString name = QFileInfo(FileNameText(fileName)).fileName();
  const bool earlier = QFileInfo::exists(FileNameText(fileName));
  TBackgroundSave::TWords words;
  words.title = QStringLiteral("Save Pages to PDF");
  words.running = QStringLiteral("Saving %1 to \"%2\" \u2014 Esc stops it.").arg(PagesText(count), name);
  words.ended = [=](const TPageSave& save) {
    if (save.Error()) return QStringLiteral("\"%1\" could not be saved: %2").arg(name, ErrorText(save.Error()));
    if (save.Stopped())
      return earlier ? QStringLiteral("Saving stopped: \"%1\" was not written; the earlier file is as it was.").arg(name)
                     : QStringLiteral("Saving stopped: \"%1\" was not written.").arg(name);
    if (count == 0) return QStringLiteral("\"%1\" was written empty: there are no pages.").arg(name);
    return QStringLiteral("%1 saved to \"%2\".").arg(PagesText(count), name);
  };
  return words;
}

}  // namespace

bool TForm1::SavingPages() const { return pageSaving_ != nullptr && pageSaving_->Running(); }

std::vector<TSavedPage> TForm1::TakePages() {
  std::vector<TSavedPage> pages;
  TPxMultiIO& io = MultiView2->MultiIO();
  uint64_t inMemory = 0;
  for (int i = 0; i < MultiView2->EntryCount(); ++i) {
    // The save reads each page where the palette keeps it, pinned there
    // until the save lets go, so the window thread copies nothing.
    std::shared_ptr<const TPxBitmap> page = MultiView2->ShareEntryBitmap(i);
    if (!page) page = CopyPage(i, inMemory);
    const TIOParamsVals* params = io.EntryParams(i);
    pages.push_back({std::move(page), params != nullptr ? *params : TIOParamsVals{}});
  }
  return pages;
}

std::shared_ptr<const TPxBitmap> TForm1::CopyPage(int index, uint64_t& inMemory) {
  auto bitmap = std::make_shared<TPxBitmap>();
  // The first pages copied go into memory, the rest into temporary files, as
  // the palette keeps them: many pages do not fill the memory.
  const uint64_t bytes =
      RowStride(MultiView2->EntryWidth(index), 24) * static_cast<uint64_t>(MultiView2->EntryHeight(index));
  if (inMemory + bytes > kSavedPagesInMemory)
    bitmap->SetMemoryBudget(0);
  else
    inMemory += bytes;
  MultiView2->CopyEntryBitmap(index, *bitmap);
  return bitmap;
}

void TForm1::BindPagesCommands() {
  // The dialogs are Qt's own, alike on every desktop, with the options of
  // the formats under the file list.
  SaveImageDialog1 = new TImageSaveDialog(this);
  SaveImageDialog1->setObjectName(QStringLiteral("SaveImageDialog1"));
  SaveDialog1 = new TPdfSaveDialog(this);
  SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
  pageSaving_ = new TBackgroundSave(
      this, {Panel5Caption, ProgressBar2,
             [this](const QString& title, const QString& message) { ShowHelpMessage(title, message); }});

  connect(LMDSpeedButton2, &QAbstractButton::clicked, this, [this] { LMDSpeedButton2Click(); });
  // Pages dragged to another place or moved with Alt+Up and Alt+Down.
  MultiView2->SetUserMovesEntries(true);
  MultiView2->SetDragDistance(QApplication::startDragDistance());
  MultiView2->OnEntriesMoved = [this](TPxView*) { RecordWork({}, [this] { RenumberPages(); }); };
  MultiView2->OnEntryDblClick = [this](TPxView*, int index) { EditPage(index); };
  connect(EditPage1, &QAction::triggered, this, [this] { EditPage(MultiView2->SelectedIndex()); });
  connect(ReplacePage1, &QAction::triggered, this, [this] { ReplacePage(); });
  ShowPageActions();
  connect(bt_Copy, &QAbstractButton::clicked, this, [this] { ShowingErrors([this] { bt_CopyClick(); }); });
  connect(LMDSpeedButton4, &QAbstractButton::clicked, this, [this] { LMDSpeedButton4Click(); });
  connect(bt_Print, &QAbstractButton::clicked, this, [this] { ShowingErrors([this] { bt_PrintClick(); }); });
  connect(bt_Save, &QAbstractButton::clicked, this, [this] { ShowingErrors([this] { bt_SaveClick(); }); });
  connect(bt_SaveToPdf, &QAbstractButton::clicked, this, [this] { ShowingErrors([this] { bt_SaveToPdfClick(); }); });
}

// --- adding, copying and removing pages ---------------------------------------------

// While a page is edited, "Add" asks whether to add the easel as a new page
// or to put it in the edited page's place.
void TForm1::LMDSpeedButton2Click() {
  if (const int edited = EditedPageIndex(); edited >= 0) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("AddPageMenu"));
    QAction* asNew = menu.addAction(QStringLiteral("Add as a New Page"));
    QAction* replace = menu.addAction(ReplacePage1->text());
    replace->setShortcut(ReplacePage1->shortcut());
    QAction* chosen = nullptr;
    connect(asNew, &QAction::triggered, &menu, [&] { chosen = asNew; });
    connect(replace, &QAction::triggered, &menu, [&] { chosen = replace; });
    menu.exec(LMDSpeedButton2->mapToGlobal(QPoint(0, LMDSpeedButton2->height())));
    if (chosen == replace) {
      ReplacePage();
      return;
    }
    if (chosen != asNew) return;
  }
  RecordWork(QStringLiteral("Add Page"), [this] { AddPage(); });
  editedPage_ = 0;
  ShowPageActions();
}

void TForm1::AddPage() {
  // The new page will be the only selected one.
  MultiView2->ClearSelection();
  // Choosing the selection tool closes the text editor: typed text reaches
  // the page.
  VectView1->SetVectInteract(pxvSelectObjects);
  VectView1->ClearRegionSelection();
  // What the page is made from stays with it, to be edited again.
  auto source = std::make_shared<TPageSource>();
  source->Page = PageState();
  for (int h : VectView1->ZOrder())
    if (auto object = VectView1->ObjectState(h)) source->Objects.push_back(std::move(*object));
  source->Antialias = VectView1->ObjAntialias();
  // Every object goes into the page bitmap, smoothed; the palette keeps a
  // copy of the page, and the easel shows it on without the objects, which
  // can no longer be moved or changed.
  VectView1->CopyObjectsToBack(true);
  const int page = MultiView2->AddEntryFromBitmap(VectView1->ViewBitmap());
  // The page keeps the paper it was made on: printed at its size when saved
  // as an image, and on a PDF page of that paper and orientation.
  if (TIOParamsVals* record = MultiView2->MultiIO().EntryParams(page))
    DescribePaperPage(*record, VectView1->ViewBitmap().Width(), VectView1->ViewBitmap().Height());
  MultiView2->SetEntryData(page, std::move(source));
  // The easel shows the page made, shared with the history.
  pageShown_ = std::make_shared<const TPxBitmap>(VectView1->ViewBitmap());
  VectView1->RemoveAllObjects();
  MultiView2->Invalidate();
  RenumberPages();
  MultiView2->StepSelection(pxsdLast);
}

// --- editing pages again ----------------------------------------------------------------

int TForm1::EditedPageIndex() const { return editedPage_ != 0 ? MultiView2->EntryIndex(editedPage_) : -1; }

std::shared_ptr<const TPageSource> TForm1::FlattenedPageSource(int index) {
  auto picture = std::make_shared<TPxBitmap>();
  MultiView2->CopyEntryBitmap(index, *picture);
  if (picture->IsEmpty()) return nullptr;
  if (picture->PixelFormat() != pxpf24RGB || picture->HasAlphaChannel()) {
    picture->RemoveAlphaChannel();
    picture->ConvertTo(pxpf24RGB);
  }
  auto source = std::make_shared<TPageSource>();
  // A page of the picture's size (one page pixel a tenth of the paper's
  // unit), white under it, in the paper's orientation.
  source->Page = PageState();
  source->Page.Width = picture->Width() * 10;
  source->Page.Height = picture->Height() * 10;
  source->Page.Color = clWhite;
  source->Page.Shown = nullptr;
  if ((source->Page.Width > source->Page.Height) != (source->Page.Setup.orientation == QPageLayout::Landscape))
    source->Page.Setup.orientation =
        source->Page.Width > source->Page.Height ? QPageLayout::Landscape : QPageLayout::Portrait;
  TPxVectView::TObjectState whole;
  whole.Record = TPxVObject{};
  whole.Record.Kind = pxvkPicture;
  whole.Record.Frame = TPxVFrame{0, 0, picture->Width() - 1, picture->Height() - 1};
  whole.Record.AspectRatio = true;
  whole.Picture = std::move(picture);
  source->Objects.push_back(std::move(whole));
  return source;
}

void TForm1::EditPage(int index) {
  if (index < 0 || index >= MultiView2->EntryCount()) return;
  std::shared_ptr<const TPageSource> source = PageSourceOf(*MultiView2, index);
  if (!source) source = FlattenedPageSource(index);
  if (!source) return;
  RecordWork(QStringLiteral("Edit Page %1").arg(index + 1), [&] {
    VectView1->SetVectInteract(pxvSelectObjects);
    bt_Selection->setChecked(true);
    const std::vector<int> objects = VectView1->ZOrder();
    for (int h : objects) VectView1->SetObjectState(h, std::nullopt);
    ApplyPageState(source->Page);
    for (size_t i = 0; i < source->Objects.size(); ++i)
      VectView1->SetObjectState(static_cast<int>(i), source->Objects[i]);
    VectView1->DeselectAllObjects();
    VectView1->Update();
  });
  editedPage_ = MultiView2->EntryId(index);
  ShowPageActions();
  ShowHelpMessage(QStringLiteral("Edit Page"),
                  QStringLiteral("Page %1 is on the easel again. \"Add\" puts it back in its place (Replace Page %1, "
                                 "Ctrl+Shift+A) or adds it as a new page; Ctrl+Z brings back what the easel held.")
                      .arg(index + 1));
}

void TForm1::ReplacePage() {
  const int index = EditedPageIndex();
  if (index < 0) return;
  RecordWork(QStringLiteral("Replace Page %1").arg(index + 1), [&] {
    AddPage();
    // The new page takes the old one's place; the old one goes into the
    // history.
    MultiView2->MoveEntry(MultiView2->EntryCount() - 1, index);
    pagesRecorder_->Take(index + 1);
    RenumberPages();
    MultiView2->SetSelection({index}, index);
  });
  editedPage_ = MultiView2->EntryId(index);
  ShowPageActions();
}

void TForm1::ShowPageActions() {
  // "Edit Page" acts on the page selected when it is chosen (none: nothing).
  const int selected = MultiView2->SelectedIndex();
  EditPage1->setText(selected >= 0 ? QStringLiteral("Edit Page %1").arg(selected + 1) : QStringLiteral("Edit Page"));
  const int edited = EditedPageIndex();
  ReplacePage1->setEnabled(edited >= 0);
  ReplacePage1->setText(edited >= 0 ? QStringLiteral("Replace Page %1").arg(edited + 1) : QStringLiteral("Replace Page"));
}

void TForm1::RenumberPages() {
  for (int i = 0; i < MultiView2->EntryCount(); ++i) {
    TPxMText* caption = MultiView2->TopCaption(i);
    if (caption == nullptr) continue;
    caption->SetBackgroundStyle(bsClear);
    caption->SetBackground(clWhite);
    caption->SetCaption("Page " + std::to_string(i + 1));
  }
}

// With no page selected there is nothing to copy, and the clipboard keeps
// what it holds.
void TForm1::bt_CopyClick() {
  const int index = MultiView2->SelectedIndex();
  if (MultiView2->EntryCount() == 0 || index < 0) return;
  // A copy of the page, read from the store: the clipboard takes its own
  // copy of it in turn, and the page in the palette is not touched.
  TPxBitmap page;
  MultiView2->CopyEntryBitmap(index, page);
  if (page.IsEmpty()) return;
  if (page.PixelFormat() != pxpf1Bit && page.PixelFormat() != pxpf24RGB && page.PixelFormat() != pxpf32RGB)
    page.ConvertTo(pxpf24RGB);
  PutBitmapOnClipboard(TPlatformBitmap{page.Bits(), page.Width(), page.Height(), page.BitCount()});
}

// The pages left keep their numbers until the next page is added. Nothing
// is asked: the pages go into the history, and Ctrl+Z brings them back.
void TForm1::LMDSpeedButton4Click() {
  if (MultiView2->EntryCount() == 0) return;
  const int count = TakeSelectedEntries(*pagesRecorder_);
  if (count > 0) {
    ShowHelpMessage(QStringLiteral("Removed"),
                    QStringLiteral("%1 removed — Ctrl+Z brings %2 back")
                        .arg(count == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(count),
                             count == 1 ? QStringLiteral("it") : QStringLiteral("them")));
  }
}

// --- the outputs ---------------------------------------------------------------------

// One print job per page, without a dialog, on the printer and paper of the
// page setup; each page fitted to the printable area and centred.
void TForm1::bt_PrintClick() {
  const int count = MultiView2->EntryCount();
  if (count == 0) return;
  TPxMultiIO& io = MultiView2->MultiIO();
  PrintPageJobs(PrinterChoiceOf(printSetup_), kPrintJobTitle, count, [&io](TPrintCanvas& canvas, int index) {
    io.PrintPageImage(index, &canvas, 0, 0, 0, 0, VerticalCenter, HorizontalCenter, SizeFit, 0, 0, 1.0);
  });
}

// Page i goes to "<folder>/<name>_<i>.<extension>" of the name chosen, in
// the format of the extension, with the options chosen in the dialog; the
// pages are encoded side by side on every core.
void TForm1::bt_SaveClick() {
  if (MultiView2->EntryCount() == 0) return;
  if (RefusedWhileSaving()) return;
  if (SaveImageDialog1->exec() != QDialog::Accepted) return;
  const QStringList files = SaveImageDialog1->selectedFiles();
  if (files.isEmpty()) return;
  std::string chosen = files.front().toStdString();
  // A name typed without an extension takes the one of the row chosen.
  if (ImageFileExtension(chosen).empty()) chosen += FilterExtension(SaveImageDialog1->selectedNameFilter());
  std::vector<std::string> names;
  for (int i = 0; i < MultiView2->EntryCount(); ++i) {
    if (TIOParamsVals* params = MultiView2->MultiIO().EntryParams(i)) SaveImageDialog1->ApplyOptions(*params);
    names.push_back(NumberedFileName(chosen, i + 1));
  }
  TBackgroundSave::TWords words = ImageSaveWords(names);
  pageSaving_->Start(TPageSave::Images(TakePages(), std::move(names), platform::ProcessorCount()), std::move(words));
}

// All pages, in palette order, as one PDF document, stored as the dialog
// says; with no pages the file is left empty. The dialog shows the size of
// the document for each choice, sampled from the pages before it opens.
void TForm1::bt_SaveToPdfClick() {
  if (RefusedWhileSaving()) return;
  TPxMultiIO& io = MultiView2->MultiIO();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const TPdfSizeEstimate estimate = io.EstimatePdfSize();
  QApplication::restoreOverrideCursor();
  SaveDialog1->ShowSizes([&estimate](TPdfCompression compression, int quality) {
    return estimate.Bytes(compression, quality);
  });
  const bool accepted = SaveDialog1->exec() == QDialog::Accepted;
  SaveDialog1->ShowSizes({});
  if (!accepted) return;
  const QStringList files = SaveDialog1->selectedFiles();
  if (files.isEmpty()) return;
  for (int i = 0; i < MultiView2->EntryCount(); ++i)
    if (TIOParamsVals* params = io.EntryParams(i)) {
      params->PdfImageCompression = SaveDialog1->Compression();
      params->JpegQuality = SaveDialog1->JpegQuality();
    }
  const std::string fileName = files.front().toStdString();
  TBackgroundSave::TWords words = PdfSaveWords(fileName, MultiView2->EntryCount());
  pageSaving_->Start(TPageSave::Pdf(TakePages(), io.PdfPageFill(), fileName), std::move(words));
}

// One save at a time: another waits until the running one has ended.
bool TForm1::RefusedWhileSaving() {
  if (!SavingPages()) return false;
  ShowHelpMessage(QStringLiteral("Saving Pages"),
                  QStringLiteral("Pages are being saved: wait until the bar has gone, or press Esc to stop the save."));
  return true;
}

}  // namespace quill
