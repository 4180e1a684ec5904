// The window's settings kept between runs: how the PDF save dialog stores
// the pages.
#include <QSettings>

#include "app/mainwindow.h"
#include "app/pdfsavedialog.h"

namespace quill {

void TForm1::UseSettings(std::unique_ptr<QSettings> settings) {
  settings_ = std::move(settings);
  SaveDialog1->UseSettings(settings_.get());
}

}  // namespace quill
