#pragma once
// "Arrange on Page...": the dialog that lays the pictures chosen in the
// Images Palette out on the page in one go, as a collage (rows of whole
// pictures filling the page) or a grid (R x C cells, automatic or chosen,
// each picture whole and centred in its cell, or filling it, cropped to the
// cell's proportions), with margins and gaps in
// millimetres, the page's colour, and whether the layout replaces the
// easel's objects or joins them; or, instead of the easel, new pages of the
// Pages Palette, a page for every N pictures, each laid out the same way.
// A preview shows the layout (of the first page) as the settings change.
// The settings are kept between runs.
#include <QDialog>
#include <utility>
#include <vector>

#include "common/pxcolor.h"
#include "easel/picturelayout.h"

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QRadioButton;
class QSettings;
class QSpinBox;

namespace quill {

struct TArrangeSettings {
  enum TKind { kCollage = 0, kGrid = 1 };
  TKind Kind = kCollage;
  bool AutomaticGrid = true;
  int Rows = 2, Columns = 2;
  bool FillCells = false;  // grid: pictures fill their cells, cropped

  double MarginMm = 5, GapMm = 5;
  bool Replace = true;  // the layout replaces the easel's objects
  // 0: the layout goes on the easel; N: new pages, N pictures a page.
  int PicturesPerPage = 0;

  // Missing or unreadable values keep their defaults.
  static TArrangeSettings Load(const QSettings* settings);
  void Save(QSettings* settings) const;
  // The pictures fill their frames, each cropped to its frame's proportions.
  bool CropsToFrames() const { return Kind == kGrid && FillCells; }
};

// The frames of the pictures (width / height each) on a page of pageWidth x
// pageHeight pixels at 10 pixels per millimetre (a filled grid's are its
// cells); nothing when they do not fit.
std::vector<TObjectBounds> ArrangedFrames(const TArrangeSettings& settings, const std::vector<double>& aspects,
                                          int pageWidth, int pageHeight);

// The pictures split into pages of `settings.PicturesPerPage`, in order:
// the first and last index (exclusive) of each page's pictures. One group
// of all of them when the layout goes on the easel.
std::vector<std::pair<size_t, size_t>> PageGroups(const TArrangeSettings& settings, size_t pictures);

class TArrangePreview;

class TArrangeDialog : public QDialog {
  Q_OBJECT

 public:
  TArrangeDialog(QWidget* parent, std::vector<double> aspects, int pageWidth, int pageHeight,
                 const TArrangeSettings& settings, TColor pageColor);

  TArrangeSettings Settings() const;
  TColor PageColor() const { return pageColor_; }

 private:
  void ShowPreview();
  void ChoosePageColor();

  std::vector<double> aspects_;
  int pageWidth_, pageHeight_;
  TColor pageColor_;
  QRadioButton* collage_ = nullptr;
  QRadioButton* grid_ = nullptr;
  QCheckBox* automatic_ = nullptr;
  QCheckBox* fillCells_ = nullptr;
  QSpinBox* rows_ = nullptr;
  QSpinBox* columns_ = nullptr;
  QDoubleSpinBox* margin_ = nullptr;
  QDoubleSpinBox* gap_ = nullptr;
  QRadioButton* replace_ = nullptr;
  QRadioButton* add_ = nullptr;
  QRadioButton* onNewPages_ = nullptr;
  QSpinBox* perPage_ = nullptr;
  QLabel* pagesNote_ = nullptr;
  TArrangePreview* preview_ = nullptr;
};

}  // namespace quill
