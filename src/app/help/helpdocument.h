#pragma once
// The "Help" command: the user guide, a PDF beside the program.
#include <QString>
#include <functional>

#include "platform/gui/shellopen.h"

class QWidget;

namespace quill {

// The guide's path: the folder of the program's executable, then
// "quillmere_help.pdf".
QString HelpDocumentPath();

using TDocumentOpener = std::function<TShellOpenResult(const QString& path)>;

// Opens the guide with the desktop's PDF program. When no program handles PDF
// files, a warning box says so; any other failure, such as a missing file,
// shows nothing.
void OpenHelpDocument(QWidget* owner, const TDocumentOpener& open = ShellOpen);

}  // namespace quill
