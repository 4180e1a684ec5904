// Quillmere: lay out photographs on printable pages.
#include "app/startup.h"
#include "platform/widgets/application.h"

int main(int argc, char** argv) {
  quill::TQuillApplication app(argc, argv);
  const std::unique_ptr<quill::TForm1> form = quill::StartUp(quill::SystemStartupClock());
  form->show();
  return quill::TQuillApplication::exec();
}
