#pragma once
// While the window fills with work that is coming back (the kept work at the
// start, an album being opened), the window answers but the work must not
// change under the filling: selections, captions and the easel are set from
// what was kept once the pictures are in.
//
// TLookOnlyInput lets through the input that only looks: the pointer
// moving (the help strip follows it), the scroll bars, the wheel over the
// palettes. The input that would change something (clicks, keys and their
// shortcuts, drops, context menus) is dropped, as a disabled control drops
// it. Paints, resizes and closing the window are no input and pass; the
// pointer shows the busy cursor meanwhile.
#include <QObject>
#include <vector>

class QWidget;

namespace quill {

class TLookOnlyInput : public QObject {
 public:
  // Watches every widget of `window`; the wheel scrolls those inside
  // `scrollable`.
  TLookOnlyInput(QWidget& window, std::vector<QWidget*> scrollable);
  ~TLookOnlyInput() override;

  TLookOnlyInput(const TLookOnlyInput&) = delete;
  TLookOnlyInput& operator=(const TLookOnlyInput&) = delete;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override;

 private:
  bool Scrollable(const QWidget& widget) const;
  bool OnlyLooks(const QEvent& event, const QWidget& widget) const;

  QWidget& window_;
  std::vector<QWidget*> scrollable_;
};

}  // namespace quill
