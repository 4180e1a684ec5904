#pragma once
// The "Help" command: the user guide, a PDF that comes with the program.
#include <QString>
#include <functional>

#include "platform/gui/shellopen.h"

class QWidget;

namespace quill {

// The file name of the user guide.
inline constexpr const char* kHelpDocumentName = "quillmere_help.pdf";

// The folder of the running executable, as the kernel reports it
// (/proc/self/exe, symbolic links resolved). Neither the working directory
// nor the environment can point it elsewhere. Needs no application object.
QString ProgramFolder();

// Looks for the guide where the program's own files are: beside the
// executable first (the build tree, a copy run from its folder), then in
// "../share/quillmere" relative to it (an installed copy, /usr/bin and
// /usr/share/quillmere). Returns the first that is a file, or an empty string.
QString FindHelpDocument(const QString& programFolder);

// The guide's path for the running program: the one found, or the name beside
// the executable when there is none (opening it then fails quietly).
QString HelpDocumentPath();

using TDocumentOpener = std::function<TShellOpenResult(const QString& path)>;

// What the warning says when no program shows PDF documents: that none is
// installed, and where the guide `guide` is.
QString NoPdfViewerMessage(const QString& guide);

// Opens the guide with the desktop's PDF program. When no program handles PDF
// files, a warning box says so and names the guide; any other failure, such
// as a missing file, shows nothing.
void OpenHelpDocument(QWidget* owner, const TDocumentOpener& open = ShellOpen);

}  // namespace quill
