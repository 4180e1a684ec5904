#pragma once
// TTextEditDialogs: the font and colour dialogs the in-place text editor
// opens with Ctrl+F and Ctrl+G, as Qt's standard dialogs. The font dialog
// chooses face, size and style; the colour of the text stays as it was.
#include <QObject>

#include "easel/pxtextcontrol.h"

namespace quill {

class TTextEditDialogs : public QObject, public IPxTextEditDialogs {
 public:
  // The dialogs open over `owner`, which also owns this object.
  explicit TTextEditDialogs(QWidget* owner);

  bool ChooseFont(TPxFont& font) override;
  bool ChooseColor(TColor& color) override;

 private:
  QWidget* owner_;
};

}  // namespace quill
