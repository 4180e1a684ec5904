#pragma once
// TOpenImageDialog: the dialog "Add Image(s) from File(s)..." opens. Qt's own
// file dialog (not the desktop's, so that it can carry the preview) with the
// picture kinds as filter rows, several files at once, and a preview of the
// file under the cursor.
//
// Each row's description is shown as it stands, "(*.tif;*.gif;...)" and all.
// Qt would take the text in the parentheses as one blank-separated pattern
// list and list no file for it, so the dialog does the matching itself: a
// proxy model keeps the folders and the files that match any of the chosen
// row's ";"-separated patterns, without regard to case.
#include <QFileDialog>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <vector>

class QLabel;

namespace quill {

struct TImageFilterRow {
  const char* description;
  const char* patterns;  // ";"-separated
};

// The filter rows, in the order the dialog lists them.
const std::vector<TImageFilterRow>& ImageFilterRows();

// Keeps the folders and the files whose names match one of the patterns.
// "*.*" means every file, as it does on the desktops these rows come from.
class TImageFileFilterProxy : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit TImageFileFilterProxy(QObject* parent = nullptr);

  // Patterns separated by ";", such as "*.jpg;*.jpeg".
  void SetPatterns(const QString& patterns);
  bool MatchesName(const QString& fileName) const;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  bool everyFile_ = false;
  std::vector<QRegularExpression> patterns_;
};

class TOpenImageDialog : public QFileDialog {
  Q_OBJECT

 public:
  explicit TOpenImageDialog(QWidget* parent = nullptr);

  // The filter row shown now, an index into ImageFilterRows().
  int FilterRow() const;
  void SelectFilterRow(int row);
  TImageFileFilterProxy* FilterProxy() const { return proxy_; }
  // The preview's picture; a null pixmap when none is shown.
  QLabel* Preview() const { return preview_; }

 protected:
  void done(int result) override;

 private:
  void UseFilter(const QString& description);
  void ShowPreview(const QString& path);

  TImageFileFilterProxy* proxy_ = nullptr;
  QLabel* preview_ = nullptr;
  QLabel* previewSize_ = nullptr;
};

}  // namespace quill
