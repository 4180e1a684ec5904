#pragma once
// Tftext: the "Text Style" tool window that accompanies text editing on the
// easel. It shows the character format at the text cursor and applies every
// change made in it at once to the selected characters and to what is typed
// next. It reaches the editor only through the two hooks below, which the
// main window binds to the easel.
#include <QDialog>
#include <functional>

#include "common/pxmemoeditcharinfo.h"

class QButtonGroup;
class QColorDialog;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace quill {

class Tftext : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 442;
  static constexpr int kClientHeight = 51;

  explicit Tftext(QWidget* parent = nullptr);
  ~Tftext() override;

  // The format at the editor's cursor (a default font and alignment 0 while
  // nothing is edited), and applying a format to the edited text.
  std::function<TPxMemoEditCharInfo()> CurrentCharInfo;
  std::function<void(const TPxMemoEditCharInfo&)> ApplyCharInfo;
  // Closing the window: the main window returns the easel to the selection
  // tool, which ends the editing and hides this window.
  std::function<void()> OnCloseRequest;
  // Gives the keyboard focus back to the easel.
  std::function<void()> OnFocusEasel;
  // Whether the text editor takes a key itself while text is edited: such a
  // key pressed here (in the size field) is no shortcut of the main window.
  std::function<bool(const QKeyEvent&)> EditorClaimsKey;

  // Loads the format at the cursor into the controls.
  void Text2Controls();
  // Writes the controls into the format at the cursor.
  void Controls2Text();

  // The face names of the list: the installed families, each once, and the
  // common names that the font configuration resolves to one of them, sorted.
  static QStringList FontFamilies();
  // A family's name without the foundry the font database adds to it.
  static QString FamilyName(const QString& databaseName);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Esc: the window closes as by its close box, which ends the editing.
  void reject() override;

 private:
  void FormCreate();
  void FillFontList();
  void ColorSelectClick();
  QToolButton* AddToolButton(const char* name, const char* glyph, const char* hint, bool checkable);
  TPxMemoEditCharInfo CharInfoNow() const;
  // The window takes the keyboard only while a size is typed into it: a
  // click on its buttons or its list leaves typing in the text box.
  void TakeKeyboard();
  void GiveKeyboardBack();

  bool Updating = false;
  QComboBox* FontName = nullptr;
  QSpinBox* UpDown1 = nullptr;
  QLineEdit* FontSize = nullptr;  // the text field of UpDown1
  QToolButton* BoldButton = nullptr;
  QToolButton* ItalicButton = nullptr;
  QToolButton* UnderlineButton = nullptr;
  QButtonGroup* AlignGroup = nullptr;
  QToolButton* LeftAlign = nullptr;
  QToolButton* CenterAlign = nullptr;
  QToolButton* RightAlign = nullptr;
  QToolButton* JustifyAlign = nullptr;
  QToolButton* ColorSelect = nullptr;  // painted in the character colour
  QColorDialog* ColorDialog = nullptr;
};

}  // namespace quill
