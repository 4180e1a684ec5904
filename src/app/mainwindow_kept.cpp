// The main window's kept work: the snapshot of the palettes, the easel and
// the drawing state that the keeper writes, and bringing it back.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QAction>
#include <QSlider>
#include <algorithm>
#include <deque>
#include <chrono>
#include <functional>
#include <future>
#include <map>

#include "album/pagerender.h"
#include "album/pictures.h"
#include "app/albummode.h"
#include "app/help/helprichview.h"
#include "app/keptworkkeeper.h"
#include "app/lookonlyinput.h"
#include "app/mainwindow.h"
#include "app/widgets/colorswatch.h"
#include "app/widgets/penwidthcombo.h"
#include "app/widgets/speedbutton.h"
#include "common/win1252.h"
#include "palettes/pxmultiio.h"
#include "system/sysfacts.h"

namespace quill {

namespace {

// How long the window waits for an image being read before it answers
// what came meanwhile.
constexpr std::chrono::milliseconds kAnswerEvery{15};

TWorkCaption CaptionOf(const TPxMText* caption) {
  if (caption == nullptr) return {};
  return TWorkCaption{caption->Caption(), caption->Background(), caption->BackgroundStyle()};
}

void ApplyCaption(TPxMText* caption, const TWorkCaption& kept) {
  if (caption == nullptr) return;
  if (!kept.Text.empty()) caption->SetCaption(kept.Text);
  caption->SetBackground(kept.Background);
  caption->SetBackgroundStyle(kept.Style);
}

// The entries of a palette, their files named after the run and the image
// serial unless an earlier write or the restore named them already.
TWorkPalette PaletteOf(TPxMultiView& view, int palette, const TKeptWorkKeeper::TFileMap& files,
                       const QString& runId, std::vector<TKeptImage>* images) {
  TWorkPalette kept;
  for (int i = 0; i < view.EntryCount(); ++i) {
    const uint64_t serial = view.EntryImageSerial(i);
    if (serial == 0) continue;  // an entry without image has nothing to keep
    TWorkEntry entry;
    const auto known = files.find({palette, serial});
    entry.File = known != files.end() ? known->second
                                      : QStringLiteral("%1-%2-%3.png")
                                            .arg(palette == 0 ? QStringLiteral("image") : QStringLiteral("page"), runId)
                                            .arg(serial)
                                            .toStdString();
    entry.Width = view.EntryWidth(i);
    entry.Height = view.EntryHeight(i);
    entry.Top = CaptionOf(view.TopCaption(i));
    entry.Bottom = CaptionOf(view.BottomCaption(i));
    entry.Info = CaptionOf(view.InfoCaption(i));
    if (const TIOParamsVals* params = view.MultiIO().EntryParams(i)) entry.Params = *params;
    entry.Background = view.EntryBackground(i);
    entry.Delay = view.EntryDelay(i);
    if (images != nullptr)
      images->push_back(TKeptImage{TKeptImage::krEntry, palette, serial, static_cast<int>(kept.Entries.size()), nullptr,
                                   view.EntryOriginal(i)});
    kept.Entries.push_back(std::move(entry));
    if (i == view.SelectedIndex()) kept.Current = static_cast<int>(kept.Entries.size()) - 1;
  }
  // Indexes among the kept entries (those with images).
  std::vector<int> keptIndex(static_cast<size_t>(view.EntryCount()), -1);
  for (int i = 0, k = 0; i < view.EntryCount(); ++i)
    if (view.EntryImageSerial(i) != 0) keptIndex[static_cast<size_t>(i)] = k++;
  for (int i : view.MultiSelectedEntries())
    if (i >= 0 && i < view.EntryCount() && keptIndex[static_cast<size_t>(i)] >= 0)
      kept.Selection.push_back(keptIndex[static_cast<size_t>(i)]);
  return kept;
}

// The paper the page setup kept: by its id, or by its size when custom.
QPageSize PaperOf(const TWorkPaper& paper) {
  const auto id = static_cast<QPageSize::PageSizeId>(paper.PaperId);
  return id == QPageSize::Custom || id > QPageSize::LastPageSize
             ? QPageSize(QSizeF(paper.Millimetres.Width, paper.Millimetres.Height), QPageSize::Millimeter)
             : QPageSize(id);
}

TWorkPaper WorkPaperOf(const TPrintSetup& setup, int pageWidth, int pageHeight) {
  const QSizeF millimetres = setup.paper.size(QPageSize::Millimeter);
  return TWorkPaper{setup.printerName.toStdString(),
                    static_cast<int>(setup.paper.id()),
                    TPaperMillimetres{millimetres.width(), millimetres.height()},
                    setup.orientation == QPageLayout::Landscape,
                    pageWidth,
                    pageHeight};
}

TPrintSetup PrintSetupOf(const TWorkPaper& paper) {
  TPrintSetup setup;
  setup.printerName = QString::fromStdString(paper.PrinterName);
  setup.paper = PaperOf(paper);
  setup.orientation = paper.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
  return setup;
}

// Runs `also` after what `event` did before.
void Chain(TNotifyEvent& event, std::function<void()> also) {
  event = [before = std::move(event), also = std::move(also)](TPxView* sender) {
    if (before) before(sender);
    also();
  };
}

}  // namespace

void TForm1::WorkChanged() {
  if (keeper_) keeper_->NoteChange();
}

void TForm1::WatchWorkChanges() {
  // Every command of the window: a command that changes nothing costs one
  // write of unchanged work at most.
  for (QAbstractButton* button : findChildren<QAbstractButton*>())
    if (button->window() == this) connect(button, &QAbstractButton::clicked, this, [this] { WorkChanged(); });
  for (QAction* action : findChildren<QAction*>())
    connect(action, &QAction::triggered, this, [this] { WorkChanged(); });
  connect(tb_Transparency, &QSlider::valueChanged, this, [this] { WorkChanged(); });
  connect(cb_PenWidth, &QComboBox::currentIndexChanged, this, [this] { WorkChanged(); });
  // The mouse and the keys on the easel and the palettes.
  Chain(VectView1->OnVectorialChanged, [this] { WorkChanged(); });
  Chain(VectView1->OnSelectObject, [this] { WorkChanged(); });
  Chain(VectView1->OnImageChange, [this] { WorkChanged(); });
  VectView1->OnTextKeyDown = [this, before = std::move(VectView1->OnTextKeyDown)](TPxView* sender, uint16_t& key,
                                                                                  TShiftState shift) {
    if (before) before(sender, key, shift);
    WorkChanged();
  };
  for (TPxMultiView* palette : {MultiView1.get(), MultiView2.get()}) Chain(palette->OnContentChange, [this] { WorkChanged(); });
}

void TForm1::KeepWork(const TKeptWorkPlace& place, bool fresh) {
  keeper_ = std::make_unique<TKeptWorkKeeper>(*this, place, fresh);
  QString message;
  {
    const TEaselRecorder::TPause quiet(*easelRecorder_);
    message = keeper_->Restore();
  }
  // What came back is where the history starts, in the album it was.
  settingAlbum_ = true;
  ForgetHistory();
  settingAlbum_ = false;
  SetAlbum(QString::fromStdString(restoredDocument_.Path), restoredDocument_.Unsaved);
  if (!message.isEmpty()) ShowKeptWorkMessage(message);
}

void TForm1::ShowKeptWorkMessage(const QString& message) { ShowHelpMessage(QStringLiteral("Kept work"), message); }

void TForm1::ShowHelpMessage(const QString& title, const QString& message) {
  messageTitle_ = Utf8ToWin1252(title.toStdString());
  messageText_ = Utf8ToWin1252(message.toStdString());
  HelpRichView->ShowEntry(THelpEntry{{messageTitle_.c_str(), hsTitle, true}, {messageText_.c_str(), hsText, true}});
}

QString TForm1::ToolButtonName() const {
  for (TSpeedButton* button : {bt_Selection, bt_AddText, bt_AddLine, bt_AddPolyline, bt_AddRectangle, bt_AddShape,
                               bt_AddCircle, bt_AddEllipse})
    if (button->isChecked()) return button->objectName();
  return {};
}

TWork TForm1::KeptState(const TKeptWorkKeeper::TFileMap& files, const QString& runId,
                            std::vector<TKeptImage>* images,
                            std::vector<std::shared_ptr<const TPxBitmap>>* pictures) const {
  ++workReads_;
  TWork w;
  w.Paper = WorkPaperOf(printSetup_, pageWidth_, pageHeight_);
  w.PageColor = pageColor_;
  w.BrushColor = brushColor_;
  w.PenColor = penColor_;
  w.PenWidth = penWidth_;
  w.Images = PaletteOf(*MultiView1, 0, files, runId, images);
  w.Pages = PaletteOf(*MultiView2, 1, files, runId, images);

  // The easel and the pages' sources: each picture once, in the order
  // first used, held by reference (the easel turns a picture held elsewhere
  // in a copy, so these stay as they are while they are written).
  TEaselView& easel = *VectView1;
  std::map<const TPxBitmap*, int> keptIndex;
  std::vector<std::shared_ptr<const TPxBitmap>> used;
  const auto keep = [&](const std::shared_ptr<const TPxBitmap>& picture) {
    if (!picture) return -1;
    const auto [at, added] = keptIndex.emplace(picture.get(), static_cast<int>(used.size()));
    if (added) used.push_back(picture);
    return at->second;
  };
  const auto keptPicture = [&](int entry) { return keep(easel.PictureStore().Shared(entry)); };
  w.Easel.Template = *easel.Object(TEaselView::kTemplate);
  w.Easel.Template.Picture = keptPicture(w.Easel.Template.Picture);
  const int edited = easel.EditedObject();
  for (int z = 0; z < easel.ObjectsCount(); ++z) {
    const int handle = easel.ObjectAt(z);
    TWorkObject object{handle, *easel.Object(handle)};
    object.Record.Picture = keptPicture(object.Record.Picture);
    object.Record.CurveScreenPoints.clear();
    if (handle == edited) {
      // The text is lent to the editor while it is open.
      const TPxTextControl& editor = easel.TextEditor();
      object.Record.Text = std::string(editor.Text());
      object.Record.CharFormatIndices = editor.CharFormatIndices();
      object.Record.CharFormats = editor.CharFormats();
    }
    w.Easel.Objects.push_back(std::move(object));
  }
  for (int i = 0; i < easel.SelObjectsCount(); ++i) w.Easel.Selection.push_back(easel.SelObjects(i));
  // The pages kept are those with images, in the palette's order.
  for (int i = 0, k = 0; i < MultiView2->EntryCount(); ++i) {
    if (MultiView2->EntryImageSerial(i) == 0) continue;
    const auto kept = static_cast<size_t>(k++);
    const std::shared_ptr<const TPageSource> source = PageSourceOf(*MultiView2, i);
    if (!source || kept >= w.Pages.Entries.size()) continue;
    TWorkPageSource s;
    s.Paper = WorkPaperOf(source->Page.Setup, source->Page.Width, source->Page.Height);
    s.PageColor = source->Page.Color;
    s.Shown = keep(source->Page.Shown);
    s.Antialias = source->Antialias;
    for (const TPxVectView::TObjectState& o : source->Objects) {
      TPxVObject record = o.Record;
      record.Picture = keep(o.Picture);
      s.Objects.push_back(std::move(record));
    }
    w.Pages.Entries[kept].Source = std::move(s);
  }
  w.Easel.Tool = easel.VectInteract();
  w.Easel.ToolButton = ToolButtonName().toStdString();
  w.Easel.Antialias = easel.ObjAntialias();
  w.Easel.Pictures.assign(used.size(), std::string());
  w.Easel.PageFile.clear();
  w.Document = TWorkDocument{albumPath_.toStdString(), albumChanged_};
  if (pictures != nullptr) *pictures = used;
  return w;
}

TKeptSnapshot TForm1::SnapshotWork(const TKeptWorkKeeper::TFileMap& files, const QString& runId) const {
  TKeptSnapshot snapshot;
  std::vector<std::shared_ptr<const TPxBitmap>> pictures;
  snapshot.Work = KeptState(files, runId, &snapshot.Images, &pictures);
  // Pictures are held by reference: none is changed in place while held.
  // The page is copied now: it lives in the easel, which the interface
  // thread goes on changing.
  for (size_t k = 0; k < pictures.size(); ++k)
    snapshot.Images.push_back(TKeptImage{TKeptImage::krPicture, 0, 0, static_cast<int>(k), pictures[k], nullptr});
  auto page = std::make_shared<TPxBitmap>(VectView1->ViewBitmap());
  if (page->IsEmpty()) {
    page->Allocate(1, 1, pxpf24RGB);
    page->Fill(pageColor_);
  }
  snapshot.Images.push_back(TKeptImage{TKeptImage::krPage, 0, 0, 0, std::move(page), nullptr});
  return snapshot;
}

bool TForm1::CopyEntryImage(int palette, uint64_t serial, TPxBitmap& bitmap) {
  TPxMultiView& view = palette == 0 ? *MultiView1 : *MultiView2;
  for (int i = 0; i < view.EntryCount(); ++i)
    if (view.EntryImageSerial(i) == serial) {
      view.CopyEntryBitmap(i, bitmap);
      return !bitmap.IsEmpty();
    }
  return false;
}

// --- coming back -------------------------------------------------------------------

void TForm1::StartEmpty() {
  const TEaselRecorder::TPause quiet(*easelRecorder_);
  VectView1->SetVectInteract(pxvSelectObjects);
  VectView1->RemoveAllObjects();
  ReleasePalettes();
  printSetup_ = TPrintSetup{};
  pageWidth_ = kInitialPageWidth;
  pageHeight_ = kInitialPageHeight;
  pageColor_ = clWhite;
  brushColor_ = clWhite;
  penColor_ = clBlack;
  Shape2->SetFill(brushColor_);
  Shape3->SetFill(penColor_);
  RememberDialogColours();
  ResetPage();
  ForgetHistory();
}

void TForm1::RestoreWork(const std::string& folder, TKeptWorkKeeper::TFileMap& files) {
  const TWork work = ReadKeptManifest(folder);
  try {
    const auto read = [folder](const std::string& name, int width, int height) {
      TWorkImage image;
      image.Bitmap = ReadKeptImage(folder, name, width, height, &image.Encoded.Bytes);
      // A photograph kept as its JPEG file is kept so in the palette too.
      if (!image.Encoded.Bytes.empty()) image.Encoded.Decode = DecodePicture;
      return image;
    };
    RestoreKept(work, read, &files);
  } catch (...) {
    files.clear();
    throw;
  }
  restoredDocument_ = work.Document;
}

void TForm1::RestoreKept(const TWork& work, const TWorkImageReader& read, TKeptWorkKeeper::TFileMap* files) {
  // The page setup and the drawing state.
  printSetup_ = PrintSetupOf(work.Paper);
  pageWidth_ = work.Paper.PageWidth;
  pageHeight_ = work.Paper.PageHeight;
  pageColor_ = work.PageColor;
  brushColor_ = work.BrushColor;
  penColor_ = work.PenColor;
  Shape2->SetFill(brushColor_);
  Shape3->SetFill(penColor_);
  RememberDialogColours();
  cb_PenWidth->setCurrentIndex(work.PenWidth - 1);
  cb_PenWidthChange();
  ResetPage();

  // The pictures of the easel and of the pages' sources: a page kept as
  // its objects only is drawn from them.
  std::vector<std::shared_ptr<const TPxBitmap>> pictures;
  for (const std::string& name : work.Easel.Pictures)
    pictures.push_back(std::make_shared<const TPxBitmap>(read(name, 0, 0).Bitmap));

  // The images are read on as many threads as there are cores, ahead of
  // the one going into its palette, and each goes into the store at once:
  // at most one more than the cores are in memory. The window paints
  // between entries, so the palettes fill before the eyes.
  std::vector<const TWorkEntry*> queue;
  for (const TWorkPalette* palette : {&work.Images, &work.Pages})
    for (const TWorkEntry& e : palette->Entries) queue.push_back(&e);
  size_t next = 0;
  const auto launch = [&]() -> std::future<TWorkImage> {
    if (next >= queue.size()) return {};
    const TWorkEntry& e = *queue[next++];
    if (e.File.empty()) {
      // Drawn on this thread when its turn comes, as the window draws.
      return std::async(std::launch::deferred, [&e, &pictures] {
        TPxBitmap page = RenderPageSource(*e.Source, pictures);
        if (page.Width() != e.Width || page.Height() != e.Height) throw EWorkDamaged("a page has the wrong size");
        return TWorkImage{std::move(page), {}};
      });
    }
    return std::async(std::launch::async, [&read, &e] { return read(e.File, e.Width, e.Height); });
  };
  const size_t ahead = static_cast<size_t>(std::max(2, platform::ProcessorCount()));
  std::deque<std::future<TWorkImage>> pending;
  const auto readAhead = [&] {
    while (pending.size() < ahead && next < queue.size()) pending.push_back(launch());
  };
  readAhead();
  // The window answers while it waits for each image: it paints, scrolls
  // and can be closed, but nothing changes the work until it is all back.
  const TLookOnlyInput lookOnly(*this, {MultiView1Host.get(), MultiView2Host.get()});
  const unsigned closes = closeCount_;
  const auto nextImage = [&] {
    std::future<TWorkImage>& reading = pending.front();
    for (;;) {
      if (closeCount_ != closes) throw EWorkCancelled("The window was closed");
      if (reading.wait_for(kAnswerEvery) != std::future_status::timeout) break;
      QCoreApplication::processEvents();
    }
    TWorkImage image = reading.get();
    pending.pop_front();
    return image;
  };
  const auto fill = [&](TPxMultiView& view, const TWorkPalette& kept, int palette) {
    for (const TWorkEntry& e : kept.Entries) {
      QCoreApplication::processEvents();
      TWorkImage image = nextImage();
      readAhead();
      const int i = image.Encoded.Bytes.empty() ? view.AddEntryFromBitmap(image.Bitmap)
                                                : view.AddEntryFromBitmap(std::move(image.Bitmap), std::move(image.Encoded));
      image.Bitmap.Free();
      ApplyCaption(view.TopCaption(i), e.Top);
      ApplyCaption(view.BottomCaption(i), e.Bottom);
      ApplyCaption(view.InfoCaption(i), e.Info);
      if (TIOParamsVals* params = view.MultiIO().EntryParams(i)) {
        *params = e.Params;
        // Pages kept before pages knew their paper: their size tells it.
        if (palette == 1 && params->DpiX == 0) DescribePaperPage(*params, e.Width, e.Height);
      }
      view.SetEntryBackground(i, e.Background);
      view.SetEntryDelay(i, e.Delay);
      if (files != nullptr) (*files)[{palette, view.EntryImageSerial(i)}] = e.File;
    }
    view.SetSelection(kept.Selection, kept.Current);
  };
  try {
    fill(*MultiView1, work.Images, 0);
    fill(*MultiView2, work.Pages, 1);
  } catch (...) {
    for (const std::future<TWorkImage>& reading : pending)
      if (reading.valid()) reading.wait();
    throw;
  }

  // The pages' sources, then the easel.
  for (size_t k = 0; k < work.Pages.Entries.size(); ++k) {
    const TWorkEntry& e = work.Pages.Entries[k];
    if (!e.Source) continue;  // kept before pages kept their objects
    auto source = std::make_shared<TPageSource>();
    source->Page.Setup = PrintSetupOf(e.Source->Paper);
    source->Page.Width = e.Source->Paper.PageWidth;
    source->Page.Height = e.Source->Paper.PageHeight;
    source->Page.Color = e.Source->PageColor;
    source->Antialias = e.Source->Antialias;
    if (e.Source->Shown >= 0) source->Page.Shown = pictures[static_cast<size_t>(e.Source->Shown)];
    for (const TPxVObject& record : e.Source->Objects) {
      TPxVectView::TObjectState object{record, nullptr};
      object.Record.Picture = -1;
      if (record.Picture >= 0) object.Picture = pictures[static_cast<size_t>(record.Picture)];
      source->Objects.push_back(std::move(object));
    }
    MultiView2->SetEntryData(static_cast<int>(k), std::move(source));
  }
  // Without a page of its own the easel shows the blank page.
  TPxBitmap page = work.Easel.PageFile.empty() ? TPxBitmap(blankPage_) : read(work.Easel.PageFile, 0, 0).Bitmap;
  if (page.PixelFormat() != pxpf24RGB || page.HasAlphaChannel()) {
    page.RemoveAlphaChannel();
    page.ConvertTo(pxpf24RGB);
  }
  std::vector<TEaselView::TRestoredObject> objects;
  for (const TWorkObject& o : work.Easel.Objects) objects.push_back({o.Handle, o.Record});
  VectView1->SetVectInteract(pxvSelectObjects);
  VectView1->RestoreObjects(work.Easel.Template, std::move(objects), pictures, work.Easel.Selection);
  VectView1->ViewBitmap() = std::move(page);
  // The page came back as it was: shared with the history from now on.
  pageShown_ = std::make_shared<const TPxBitmap>(VectView1->ViewBitmap());
  VectView1->SetObjAntialias(work.Easel.Antialias);
  ShowAntialiasing();
  for (TSpeedButton* button : {bt_Selection, bt_AddText, bt_AddLine, bt_AddPolyline, bt_AddRectangle, bt_AddShape,
                               bt_AddCircle, bt_AddEllipse})
    if (button->objectName().toStdString() == work.Easel.ToolButton) button->setChecked(true);
  VectView1->SetVectInteract(work.Easel.Tool);
  VectView1SelectObject();
  VectView1->Update();
}

}  // namespace quill
