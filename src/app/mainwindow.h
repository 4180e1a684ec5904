#pragma once
// TForm1: the main window. Three working areas side by side (the Images
// Palette on the left, the Easel in the centre, the Pages Palette on the
// right) under a tabbed strip of object and drawing tools, above a status
// strip and the help strip. The window owns every component and keeps the
// drawing state the commands share: page colour, brush and pen colours, pen
// width, the page size and the blank page.
//
// The window is put together in several files, by concern:
//   mainwindow.cpp           life cycle: creation, show, close, destruction
//   mainwindow_layout.cpp    the strips and areas
//   mainwindow_toolbars.cpp  the controls on the toolbars
//   mainwindow_menu.cpp      the context menu
//   mainwindow_page.cpp      the easel and the page
//   mainwindow_easel.cpp     the commands on the easel and its objects
//   mainwindow_palettes.cpp  the Images and the Pages Palette
//   mainwindow_images.cpp    filling and emptying the Images Palette
//   mainwindow_pages.cpp     the Pages Palette's commands
//   mainwindow_history.cpp   undo and redo
//   mainwindow_help.cpp      the help panel, the guide and the about box
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "album/document.h"
#include "app/help/helpdocument.h"
#include "app/keptworkkeeper.h"
#include "app/pagesource.h"
#include "app/pagesetupdialog.h"

#include "app/startupclock.h"
#include "app/undo/easelsteps.h"
#include "app/undo/pagesteps.h"
#include "app/undo/palettesteps.h"
#include "app/undo/textsteps.h"
#include "app/undo/workhistory.h"
#include "common/pxbitmap.h"
#include "common/pxcolor.h"
#include "easel/pxvectview.h"
#include "palettes/pxmultiview.h"
#include "platform/widgets/pxviewhost.h"

class QAction;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QColorDialog;
class QContextMenuEvent;
class QFileDialog;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;
class QSettings;
class QSlider;
class QTabWidget;

namespace quill {

class TAboutBox;
class TBackgroundSave;
struct TSavedPage;
class TImageSaveDialog;
class TOpenImageDialog;
struct TPxShortRead;
class TPxReadAhead;
class TPdfSaveDialog;
class TCaptionStrip;
class TColorSwatch;
class TGradientPanel;
class THelpRichView;
class TPageSetupDialog;
class TPenWidthCombo;
class TSpeedButton;
class Tftext;
struct TObjectBounds;

// The easel's view class: the page view with the page's objects.
using TEaselView = TPxVectView;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kStartWidth = 716;
  static constexpr int kStartHeight = 606;
  static constexpr int kMinWidth = 716;
  static constexpr int kMinHeight = 540;
  // The initial paper: A4 portrait in hundredths of a millimetre.
  static constexpr int kInitialPageWidth = 21000;
  static constexpr int kInitialPageHeight = 29700;
  // The palettes' square cells.
  static constexpr int kImagesCellSize = 110;
  static constexpr int kPagesCellSize = 149;

  // Builds the window and runs FormCreate, which holds start-up on `clock`.
  explicit TForm1(const TStartupClock& clock, QWidget* parent = nullptr);
  ~TForm1() override;

  // The dialogs created at start-up after the window; the window owns them.
  void SetDialogs(Tftext* textStyleDialog, TAboutBox* aboutBox);
  Tftext* TextStyleDialog() const { return ftext_; }
  TAboutBox* AboutBox() const { return aboutBox_; }

  // --- the drawing state ---------------------------------------------------
  TColor PageColor() const { return pageColor_; }
  TColor BrushColor() const { return brushColor_; }
  TColor PenColor() const { return penColor_; }
  int PenWidth() const { return penWidth_; }
  // Paper size as the page setup dialog reports it.
  int PageWidth() const { return pageWidth_; }
  int PageHeight() const { return pageHeight_; }
  // The printer and paper chosen last in the page setup dialog.
  const TPrintSetup& PrintSetup() const { return printSetup_; }
  // The empty page, (page width div 10) × (page height div 10), in PageColor;
  // empty after the window was closed.
  const TPxBitmap& BlankPage() const { return blankPage_; }

  // How "Help" opens the guide; tests replace the desktop's opener.
  void SetDocumentOpener(TDocumentOpener opener) { openDocument_ = std::move(opener); }

  // --- settings (mainwindow_settings.cpp) -------------------------------------
  // Keeps the window's place and size, the file dialogs' folders and the
  // PDF dialog's choice in `settings` from now on, and brings back what it
  // holds from an earlier run. Without this call the window reads and
  // writes no settings (the tests run so).
  void UseSettings(std::unique_ptr<QSettings> settings);

  // --- kept work (mainwindow_kept.cpp) ---------------------------------------
  // Brings back the work kept in `place` (unless `fresh`) and keeps the
  // work there from now on: a few seconds after changes and on closing.
  // Without this call the window keeps nothing.
  void KeepWork(const TKeptWorkPlace& place, bool fresh);
  TKeptWorkKeeper* Keeper() const { return keeper_.get(); }
  // What the keeper writes: the drawing state, both palettes and the easel,
  // with copies of the easel's pictures and page.
  TKeptSnapshot SnapshotWork(const TKeptWorkKeeper::TFileMap& files, const QString& runId) const;
  // How often the work was read (serialised) to be kept.
  int WorkReads() const { return workReads_; }
  // Copies the image of the palette entry whose image serial is `serial`
  // (palette 0 Images, 1 Pages); false when there is none.
  bool CopyEntryImage(int palette, uint64_t serial, TPxBitmap& bitmap);
  // Replaces the window's work by the work kept in `folder`; `files` learns
  // which file each restored entry came from. Raises EWorkDamaged (or
  // an error of the stores); the window may then hold part of the work, and
  // StartEmpty empties it.
  void RestoreWork(const std::string& folder, TKeptWorkKeeper::TFileMap& files);
  // Everything back to the state of a new start: no entries, no objects,
  // the initial page and colours.
  void StartEmpty();
  // Shows a message about the kept work in the help strip.
  void ShowKeptWorkMessage(const QString& message);
  // Shows a message with a title in the help strip, until the mouse enters
  // a control with help of its own.
  void ShowHelpMessage(const QString& title, const QString& message);

  QMenu* PopupMenu() const { return PopupMenu1; }
  // The steps of the work that Ctrl+Z undoes and Ctrl+Y redoes.
  TWorkHistory& History() const { return *history_; }
  // The work was replaced as a whole: no step leads back from it, and the
  // work as it is now is where the next step starts.
  void ForgetHistory();
  // The steps the menu items and keys walk now: those of the text being
  // edited while the editor is open, else the work's.
  TWorkHistory& ActiveHistory() const;
  TEaselView& Easel() const { return *VectView1; }
  TPxMultiView& ImagesPalette() const { return *MultiView1; }
  TPxMultiView& PagesPalette() const { return *MultiView2; }

  // Takes files (paths as bytes) as if they were dropped onto the window
  // (the files named on the command line come this way): the kinds a drop
  // takes, captioned with their names. Refused, like a drop, while the open
  // command reads files.
  void DropFiles(const std::vector<std::string>& paths);
  // Pages are being saved in the background (Esc stops it).
  bool SavingPages() const;
  // Files another start of the program handed over (paths as bytes): the
  // window comes to the front at once, and takes them as a drop as soon as
  // it could take a drop (no file command reading, no dialog open).
  void OpenHandedOverFiles(std::vector<std::string> paths);

  // --- albums (mainwindow_album.cpp) ------------------------------------------------
  // The recent albums the menu lists, most recent first.
  static constexpr int kRecentAlbumCount = 10;
  QStringList RecentAlbums() const;
  // The open album's path (empty while untitled) and whether the work
  // changed since it was opened or saved.
  const QString& AlbumPath() const { return albumPath_; }
  bool AlbumChangedSinceSaved() const { return albumChanged_; }
  // Saves the work as the album `path`; shows a message and returns false
  // when it could not.
  bool SaveAlbumTo(const QString& path);
  // Replaces the work by the album `path`, asking nothing; shows a message
  // and keeps the work as it is when the file cannot be opened.
  bool OpenAlbumFile(const QString& path);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Tab and Shift+Tab go round focusChain_.
  bool focusNextPrevChild(bool next) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // --- life cycle (mainwindow.cpp) --------------------------------------------
  void FormCreate(const TStartupClock& clock);
  void FormShow();
  // Releases the images and the page; never refuses and asks nothing.
  bool FormCloseQuery();
  void FormDestroy();
  void bt_ExitClick();
  void cb_PenWidthChange();

  // --- kept work (mainwindow_kept.cpp) ---------------------------------------
  // Tells the keeper of every change to the work: the commands of the
  // window, the easel's and the palettes' change events.
  void WatchWorkChanges();
  void WorkChanged();
  TWork KeptState(const TKeptWorkKeeper::TFileMap& files, const QString& runId, std::vector<TKeptImage>* images,
                      std::vector<std::shared_ptr<const TPxBitmap>>* pictures) const;
  // The pressed tool button's name.
  QString ToolButtonName() const;
  // An image a stored work names, with the encoded bytes it decodes from
  // when the palette's store may keep those instead (see TPxEncodedImage).
  struct TWorkImage {
    TPxBitmap Bitmap;
    TPxEncodedImage Encoded;
  };
  // Reads an image a stored work names (checked against the size given,
  // when not 0). Raises EWorkDamaged.
  using TWorkImageReader = std::function<TWorkImage(const std::string& name, int width, int height)>;
  // Replaces the window's work by `work`; `files`, when given, learns which
  // file each restored entry came from.
  void RestoreKept(const TWork& work, const TWorkImageReader& read, TKeptWorkKeeper::TFileMap* files);

  // --- albums (mainwindow_album.cpp) ------------------------------------------------
  void CreateAlbumMenu();
  void ShowRecentAlbums();
  void RememberRecentAlbum(const QString& path);
  // A step was made, undone or redone: the album has unsaved changes.
  void AlbumChanged();
  void SetAlbum(const QString& path, bool changed);
  // "holiday — Quillmere *": the album's name, and a star for unsaved changes.
  void ShowAlbumTitle();
  // With unsaved changes asks to save, discard or cancel; true when the
  // work may be replaced (saved or discarded).
  bool AskToKeepChanges();
  void NewAlbum();
  void OpenAlbum();
  bool SaveAlbum();
  bool SaveAlbumAs();

  // --- settings (mainwindow_settings.cpp) -------------------------------------
  // Opens `dialog` in the folder it was last used in, and remembers the
  // folder of each use.
  void RememberFolder(QFileDialog* dialog);
  // Writes the window's place and size.
  void SaveSettings();

  // --- layout (mainwindow_layout.cpp) -------------------------------------------
  void CreateLayout();
  QWidget* CreateTopStrip();
  QWidget* CreateImagesArea();
  QWidget* CreateEaselArea();
  QWidget* CreatePagesArea();
  QWidget* CreateStatusStrip();
  QWidget* CreateHelpStrip();

  // --- toolbars (mainwindow_toolbars.cpp) -----------------------------------------
  TSpeedButton* AddButton(QBoxLayout* bar, const char* name, const char* glyph, const char* hint);
  static void AddSeparator(QBoxLayout* bar);
  TColorSwatch* AddSwatch(QBoxLayout* bar, const char* name, const char* hint, TColor outline, TColor fill);
  void FillEaselToolbar(QBoxLayout* bar);
  void FillObjectsToolbar(QBoxLayout* bar);
  void FillDrawingToolbar(QBoxLayout* bar);
  void FillImagesToolbar(QBoxLayout* bar);
  void FillPagesToolbar(QBoxLayout* bar);
  TSpeedButton* CreateAddButton(const char* name, const char* glyph, const char* hint, QWidget* column);
  QWidget* CreateAddColumn(const char* name, const char* buttonName, const char* glyph, const char* hint,
                           TSpeedButton*& button);

  // --- context menu (mainwindow_menu.cpp) -----------------------------------------
  void CreatePopupMenu();
  QAction* AddMenuItem(const char* name, const char* caption, const char* glyph, const QKeySequence& shortcut);

  // --- the keyboard (mainwindow_keyboard.cpp) ------------------------------------
  // The focus chain, the palettes' Enter and Delete, Shift+F10, and the
  // menu items of the buttons' commands.
  void BindKeyboard();
  void AddButtonCommands();
  // Opens the context menu of `focus` (the Pages Palette's own, or the
  // window's) at its centre.
  void ShowContextMenuFor(QWidget* focus);
  // A context menu asked for by the Menu key opens for the focus; false for
  // one asked for by the mouse.
  bool OpensContextMenuByKey(QContextMenuEvent* event);
  // Names and descriptions from the help entries, and the palettes' and the
  // easel's changes told to assistive technologies
  // (mainwindow_accessibility.cpp).
  void BindAccessibility();

  // --- easel and page (mainwindow_page.cpp) -----------------------------------------
  // Puts the easel view VectView1 into its bevel.
  void CreateEasel(QBoxLayout* bevel);
  void CreateColorDialogs();
  // The three colour dialogs open on the page, brush and pen colours.
  void RememberDialogColours();
  // Rebuilds the empty page from the page size and colour and puts it on the
  // easel; objects on the easel stay where they are.
  void ResetPage();
  // Fills the easel's page with the view's background colour.
  void ClearEasel();

  // --- palettes (mainwindow_palettes.cpp) -----------------------------------------
  static std::unique_ptr<TPxMultiView> CreatePalette(int cellSize);
  // Each palette in its host widget, which fills the palette's place.
  QWidget* CreateImagesPalette();
  QWidget* CreatePagesPalette();
  // The caption fonts, cell fill and shadow set at creation.
  void ConfigurePalettes();
  // Drops every thumbnail and removes every entry of both palettes.
  void ReleasePalettes();

  // --- easel commands (mainwindow_easel.cpp) ----------------------------------------
  void BindEaselCommands();
  // The text style dialog's hooks, bound to the easel.
  void BindTextStyleDialog();
  void bt_NewPageClick();
  void bt_PageSetupClick();
  void bt_ColorPaperClick();
  void bt_FitClick();
  void bt_ColorShapeClick();
  void LMDSpeedButton6Click();
  // Calls `change` with each selected object's handle, from the object
  // selected last back to the one selected first.
  template <typename Change>
  void ForEachSelectedObject(Change change);
  void tb_TransparencyChange();
  void cb_AspectRatioClick();
  void chb_AntialiasingClick();
  void chb_SoftShadowClick();
  void bt_DeleteObjectClick();
  void bt_RotateLeftClick();
  void bt_RotateRightClick();
  void bt_FitToPageClick();
  void LMDSpeedButton8Click();
  void LMDSpeedButton7Click();
  // "Add Image to Page": the selected picture of the Images Palette as a new
  // object a quarter of the page wide.
  void LMDSpeedButton1Click();
  void AddImageToPage();
  void FitSelectionToPage();
  // The arranging commands of the context menu (mainwindow_arrange.cpp).
  void AddArrangeMenuItems();
  void ShowHelpOnHover(QAction* item);
  void ArrangeSelection(const QString& name,
                        const std::function<std::vector<TObjectBounds>(std::vector<TObjectBounds>, int, int)>& arrange);
  void RotateSelectionInPlace(double angle);
  // "Fill Frame" and "Fit in Frame" (mainwindow_crop.cpp): every selected
  // picture gets the crop `crop` gives for its picture's size and its frame's.
  void AddCropMenuItems();
  void CropSelectedPictures(const QString& name, TRect (*crop)(int, int, int64_t, int64_t));
  // "Arrange on Page..." (mainwindow_arrangepage.cpp).
  void AddArrangeOnPageCommands();
  void AddArrangeOnPageButton();
  std::vector<int> ChosenImages() const;
  void ArrangeOnPageClick();
  // With `fill` each picture fills its frame, cropped to its proportions.
  void PlacePictures(const std::vector<int>& entries, const std::vector<TObjectBounds>& frames, bool replace,
                     bool fill);
  struct TArrangedPage {
    std::vector<int> Entries;  // Images Palette entries, in palette order
    std::vector<TObjectBounds> Frames;
  };
  void MakeArrangedPages(const std::vector<TArrangedPage>& pages, bool fill);
  // Shows the help entry `entryName` while the mouse is over `control`.
  void ShowHelpWhileOver(QWidget* control, std::string_view entryName);
  void VectView1SelectObject();
  void VectView1NewObject(int hobj);
  void VectView1ActivateTextEdit();
  void VectView1DeactivateTextEdit();
  // The mouse tools of the page "Text, Line, Shape".
  void bt_SelectionClick();
  void bt_AddTextClick();
  void bt_AddLineClick();
  void bt_AddPolylineClick();
  void bt_AddRectangleClick();
  void bt_AddShapeClick();
  void bt_AddCircleClick();
  void bt_AddEllipseClick();
  // Shapes: the tool, then the fill and pen of the template; the shapes
  // without a border draw their outline in the fill colour.
  void SetShapeTool(TPxVInteract tool, bool border);
  // Shows the easel's smoothing in the "Antialiasing" box.
  void ShowAntialiasing();

  // --- Images Palette commands (mainwindow_images.cpp) -------------------------------
  void BindImagesCommands();
  void btnOpenImageClick();
  // Adds the pictures of files dropped onto the window, in the order given.
  void WMDropFiles(const std::vector<std::string>& paths);
  void bt_PasteClick();
  void btnDeleteAllImagesClick();
  void DropImageFiles(const std::vector<std::string>& paths);
  void PasteImage();
  // Takes the palette's selected entries out as one step (Ctrl+Z brings
  // them back); returns how many.
  int TakeSelectedEntries(TPaletteRecorder& recorder);
  // "Frame N" at the top of every entry and "W x H" as its info caption;
  // all on white.
  void RenumberImages();
  // Reads the next file of `files` into new entries at the end of the
  // Images Palette; they are captioned with the file's name.
  void AddNextImageFile(TPxReadAhead& files);
  void ShowShortRead(const TPxShortRead& cut, const std::string& name);
  // Takes the files handed over so far, or tries again shortly while the
  // window could not take a drop.
  void TakeHandedOverFiles();
  void BringToFront();
  void ShowLoading(int fileCount);
  void HideLoading();

  // --- undo and redo (mainwindow_history.cpp) ---------------------------------------
  // Merge keys: the steps of one drag on the easel are one step, and so are
  // the moves of the transparency slider in one press on one selection and
  // the arrow presses of one run.
  static constexpr uint64_t kDragStepKey = uint64_t{1} << 62;
  static constexpr uint64_t kSliderStepKey = uint64_t{2} << 62;
  // A run of arrow presses that moves or resizes the selected objects.
  static constexpr uint64_t kKeyStepKey = uint64_t{3} << 62;
  // The history and its recorders, bound to the easel's events.
  void CreateHistory();
  // "Undo <step>" and "Redo <step>": the step undone or redone is named in
  // the help strip.
  void Undo1Click();
  void Redo1Click();
  // The menu items name the steps they would take.
  void ShowHistoryActions();
  // Runs a command of the window and records what it changed (the easel's
  // objects, its page, the palettes) as one step named `name`, or named
  // after what changed when `name` is empty.
  void RecordWork(const QString& name, const std::function<void()>& change, uint64_t mergeKey = 0);
  // The page as a step sees it, and putting it back.
  TPageState PageState() const;
  void SetPageState(const TPageState& state);
  // The same without telling the history (a command's change).
  void ApplyPageState(const TPageState& state);
  // The page's change since the last step, or null.
  std::unique_ptr<TWorkStep> RecordPage(const QString& name);
  // After a step was undone or redone: the controls show the selection.
  void AfterReplay();

  // --- help (mainwindow_help.cpp) ---------------------------------------------------
  // Shows a control's help entry while the mouse is over it, for each of the
  // controls that have one.
  void BindHelpEntries();
  void ShowHelpEntry(std::string_view controlName);
  // Leaving any of those controls shows the default entry again.
  void bt_AboutMouseExit();
  void bt_HelpClick();
  void bt_AboutClick();

  // --- Pages Palette commands (mainwindow_pages.cpp) ----------------------------------
  void BindPagesCommands();
  // "Add": flattens the easel into its page and appends a copy of it.
  void LMDSpeedButton2Click();
  void AddPage();
  // "Edit Page": the page's objects back on the easel, live, on a page of
  // its paper and colour; a page that kept no objects comes back as one
  // picture of the whole page.
  void EditPage(int index);
  // "Replace Page N": the easel made into a page in the place of the page
  // being edited.
  void ReplacePage();
  // The page being edited, or -1.
  int EditedPageIndex() const;
  // The source of a page that kept only its flattened bitmap.
  std::shared_ptr<const TPageSource> FlattenedPageSource(int index);
  // "Edit Page" and "Replace Page N" as the pages and the edit allow.
  void ShowPageActions();
  void bt_CopyClick();
  void LMDSpeedButton4Click();
  void bt_PrintClick();
  void bt_SaveClick();
  void bt_SaveToPdfClick();
  // The pages as they are now, for a save that runs in the background.
  std::vector<TSavedPage> TakePages();
  // A copy of page `index` for a save, for a page the palette cannot share;
  // `inMemory` counts the bytes of the copies kept in memory so far.
  std::shared_ptr<const TPxBitmap> CopyPage(int index, uint64_t& inMemory);
  // While pages are being saved another save is refused, with a word why.
  bool RefusedWhileSaving();
  // The save of pages running in the background, if any.
  TBackgroundSave* pageSaving_ = nullptr;
  // "Page N" at the top of every page, drawn without a background.
  void RenumberPages();

  // The drawing state.
  TColor pageColor_ = clWhite;
  TColor brushColor_ = clWhite;
  TColor penColor_ = clBlack;
  int penWidth_ = 1;
  int pageWidth_ = kInitialPageWidth;
  int pageHeight_ = kInitialPageHeight;
  TPxBitmap blankPage_;
  TPrintSetup printSetup_;
  TDocumentOpener openDocument_ = ShellOpen;

  // Set while "Add Image(s) from File(s)..." reads its files; the command
  // lets messages through between files and must not start again meanwhile.
  bool loadingImages_ = false;
  // Counts the closes of the window; a load that sees it change stops.
  unsigned closeCount_ = 0;
  // Lists of files handed over by later starts, not yet taken.
  std::vector<std::vector<std::string>> handedOver_;
  bool handOverRetry_ = false;

  Tftext* ftext_ = nullptr;
  TAboutBox* aboutBox_ = nullptr;

  // Controls, named as in the window's design. All are owned by their Qt
  // parents.
  QTabWidget* TabControl = nullptr;
  QWidget* TabObjects = nullptr;
  QWidget* TabDrawing = nullptr;

  // Easel toolbar.
  TSpeedButton* bt_NewPage = nullptr;
  TSpeedButton* bt_PageSetup = nullptr;
  TSpeedButton* bt_ColorPaper = nullptr;
  TSpeedButton* bt_Fit = nullptr;
  TSpeedButton* bt_Help = nullptr;
  TSpeedButton* bt_About = nullptr;
  TSpeedButton* bt_Exit = nullptr;

  // Page "Work with Objects".
  TSpeedButton* bt_RotateLeft = nullptr;
  TSpeedButton* bt_RotateRight = nullptr;
  TSpeedButton* bt_FitToPage = nullptr;
  TSpeedButton* LMDSpeedButton8 = nullptr;
  TSpeedButton* LMDSpeedButton7 = nullptr;
  TSpeedButton* bt_DeleteObject = nullptr;
  QLabel* Label1 = nullptr;
  QSlider* tb_Transparency = nullptr;
  QCheckBox* cb_AspectRatio = nullptr;
  QCheckBox* chb_Antialiasing = nullptr;
  QCheckBox* chb_SoftShadow = nullptr;

  // Page "Text, Line, Shape".
  QButtonGroup* ToolGroup = nullptr;
  TSpeedButton* bt_Selection = nullptr;
  TSpeedButton* bt_AddText = nullptr;
  TSpeedButton* bt_AddLine = nullptr;
  TSpeedButton* bt_AddPolyline = nullptr;
  TSpeedButton* bt_AddRectangle = nullptr;
  TSpeedButton* bt_AddShape = nullptr;
  TSpeedButton* bt_AddCircle = nullptr;
  TSpeedButton* bt_AddEllipse = nullptr;
  TColorSwatch* Shape2 = nullptr;
  TSpeedButton* bt_ColorShape = nullptr;
  TColorSwatch* Shape3 = nullptr;
  TSpeedButton* LMDSpeedButton6 = nullptr;
  TPenWidthCombo* cb_PenWidth = nullptr;
  QLabel* Label5 = nullptr;

  // Palettes.
  TSpeedButton* btnOpenImage = nullptr;
  TSpeedButton* bt_Paste = nullptr;
  TSpeedButton* btnDeleteAllImages = nullptr;
  TSpeedButton* LMDSpeedButton1 = nullptr;
  TSpeedButton* bt_Print = nullptr;
  TSpeedButton* bt_SaveToPdf = nullptr;
  TSpeedButton* bt_Save = nullptr;
  TSpeedButton* bt_Copy = nullptr;
  TSpeedButton* LMDSpeedButton4 = nullptr;
  TSpeedButton* LMDSpeedButton2 = nullptr;

  // Palettes. Each host is destroyed before the palette it shows.
  std::unique_ptr<TPxMultiView> MultiView1;
  std::unique_ptr<TPxMultiView> MultiView2;
  std::unique_ptr<TPxViewHost> MultiView1Host;
  std::unique_ptr<TPxViewHost> MultiView2Host;

  // Easel. The host is destroyed before the view it shows: it is declared
  // after it.
  QFrame* EaselBevel = nullptr;
  std::unique_ptr<TEaselView> VectView1;
  std::unique_ptr<TPxViewHost> VectView1Host;

  // Status and help strips.
  QFrame* Panel5 = nullptr;
  QLabel* Panel5Caption = nullptr;
  QProgressBar* ProgressBar2 = nullptr;
  THelpRichView* HelpRichView = nullptr;

  // Dialogs and menu.
  QColorDialog* ColorDialog1 = nullptr;  // page colour
  QColorDialog* ColorDialog2 = nullptr;  // brush colour
  QColorDialog* ColorDialog3 = nullptr;  // pen colour
  TPageSetupDialog* PageSetupDialog1 = nullptr;
  TOpenImageDialog* OpenImageDialog1 = nullptr;
  TImageSaveDialog* SaveImageDialog1 = nullptr;  // pages as images
  TPdfSaveDialog* SaveDialog1 = nullptr;         // pages as one PDF document
  QMenu* PopupMenu1 = nullptr;
  QAction* NewPage2 = nullptr;
  QAction* FittoPage2 = nullptr;
  QAction* FillFrame2 = nullptr;
  QAction* FitInFrame2 = nullptr;
  QAction* BringtoFront2 = nullptr;
  QAction* SendtoBack2 = nullptr;
  QAction* FlipLeft2 = nullptr;
  QAction* FlipRight2 = nullptr;
  QAction* RotateInPlaceLeft2 = nullptr;
  QAction* RotateInPlaceRight2 = nullptr;
  QMenu* AlignMenu = nullptr;
  QAction* ArrangeOnPage2 = nullptr;
  TSpeedButton* bt_ArrangeOnPage = nullptr;
  QAction* DeleteObject2 = nullptr;
  QAction* PageSetup1 = nullptr;
  QAction* Undo1 = nullptr;
  QAction* Redo1 = nullptr;
  QAction* ContextMenu1 = nullptr;  // Shift+F10
  // The order Tab takes: the working areas, then the toolbars' controls.
  std::vector<QWidget*> focusChain_;
  // The Pages Palette's own menu.
  QMenu* PagesMenu = nullptr;
  QAction* EditPage1 = nullptr;
  QAction* ReplacePage1 = nullptr;

  std::unique_ptr<QSettings> settings_;
  // The open album, and its pictures' stored bytes by their pixels' hash.
  QString albumPath_;
  bool albumChanged_ = false;
  bool settingAlbum_ = false;  // while the work is replaced as a whole
  TStoredPictures albumPictures_;
  QStringList recentAlbums_;  // without settings
  // The album the kept work named, taken once the history is forgotten.
  TWorkDocument restoredDocument_;
  QMenu* AlbumMenu = nullptr;
  QMenu* RecentAlbums1 = nullptr;
  QToolButton* AlbumButton = nullptr;
  QAction* NewAlbum1 = nullptr;
  QAction* OpenAlbum1 = nullptr;
  QAction* SaveAlbum1 = nullptr;
  QAction* SaveAlbumAs1 = nullptr;

  // The help strip's message (Windows-1252): about the kept work, or the
  // step undone or redone.
  std::string messageTitle_;
  std::string messageText_;
  // The history of the work. Declared after the easel and the palettes, so
  // it goes before them.
  std::unique_ptr<TWorkHistory> history_;
  std::unique_ptr<TEaselRecorder> easelRecorder_;
  std::unique_ptr<TTextEditRecorder> textRecorder_;
  std::unique_ptr<TPaletteRecorder> imagesRecorder_;
  std::unique_ptr<TPaletteRecorder> pagesRecorder_;
  TPageState recordedPage_;
  // The pixels the easel's page shows when they are not the blank page's
  // (a page flattened by "Add", or brought back from kept work): shared
  // with the history. Null while the page is blank.
  std::shared_ptr<const TPxBitmap> pageShown_;
  // The page whose objects "Edit Page" put on the easel (its EntryId), 0
  // for none: "Add" then offers to replace it.
  uint64_t editedPage_ = 0;
  // Counts the presses on the transparency slider: the changes of one
  // press are one step.
  uint64_t sliderPresses_ = 0;
  // Declared last, so it goes first: a background write ends before the
  // palettes and the easel it reads from.
  std::unique_ptr<TKeptWorkKeeper> keeper_;
  mutable int workReads_ = 0;
};

}  // namespace quill
