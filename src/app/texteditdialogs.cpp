/*
 * Turns the text editor's stored font record and colour into the starting values of Qt's standard
 * font and colour dialogs, and writes the user's pick back into them. Each method returns false
 * and leaves its argument as it was when the dialog is cancelled; only face, size, weight, italic,
 * underline and strike-out are written back.
 */
#include "app/texteditdialogs.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QWidget>
#include <algorithm>

#include "app/widgets/colorswatch.h"
#include "common/pxmemoeditcharinfo.h"
#include "platform/gui/unicodetext.h"

namespace quill {

TTextEditDialogs::TTextEditDialogs(QWidget* owner) : QObject(owner), owner_(owner) {}

bool TTextEditDialogs::ChooseFont(TPxFont& font) {
  TPxLogFont& record = font.LogFont;
  QFont initial(QString::fromStdString(FaceNameText(record.Face())));
  // The height goes to HeightToPoints in its negative form, whatever its stored sign, and the
  // dialog is never offered less than 1 point.
  initial.setPointSize(std::max(1, HeightToPoints(record.Height < 0 ? record.Height : -record.Height)));
  initial.setBold(record.Weight >= fwBold);
  initial.setItalic(record.Italic != 0);
  initial.setUnderline(record.Underline != 0);
  initial.setStrikeOut(record.StrikeOut != 0);

  bool chosen = false;
  const QFont picked = QFontDialog::getFont(&chosen, initial, owner_);
  if (!chosen) return false;
  // Face names are kept as UTF-8 in at most 31 bytes.
  record.SetFace(Utf8Prefix(picked.family().toStdString(), TPxLogFont::kFaceSize - 1));
  // A font sized in pixels reports pointSize() as -1; it is stored as 8 points instead.
  record.Height = PointsToHeight(picked.pointSize() > 0 ? picked.pointSize() : 8);
  record.Weight = picked.bold() ? fwBold : fwNormal;
  record.Italic = picked.italic() ? 1 : 0;
  record.Underline = picked.underline() ? 1 : 0;
  record.StrikeOut = picked.strikeOut() ? 1 : 0;
  return true;
}

bool TTextEditDialogs::ChooseColor(TColor& color) {
  const QColor chosen = QColorDialog::getColor(ToQColor(color), owner_);
  // A cancelled colour dialog returns an invalid colour.
  if (!chosen.isValid()) return false;
  color = RGBColor(static_cast<uint8_t>(chosen.red()), static_cast<uint8_t>(chosen.green()),
                   static_cast<uint8_t>(chosen.blue()));
  return true;
}

}  // namespace quill
