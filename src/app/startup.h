#pragma once
// The program's start-up, up to the message loop.
#include <QSettings>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "app/startupclock.h"
#include "platform/instance/singleinstance.h"

namespace quill {

// `clock` with a Sleep that answers the window system's requests to paint
// (exposures, repaints) while it waits, and takes no input: the splash
// window is painted whenever the window system asks, during the hold too.
TStartupClock AnsweringPaints(const TStartupClock& clock);

// Titles the application, shows the splash window, creates the main window
// (whose FormCreate holds the splash on screen by `clock`, answering paint
// requests meanwhile), creates the text
// style dialog and the about box hidden, and closes the splash. The caller
// shows the returned window and runs the message loop.
std::unique_ptr<TForm1> StartUp(const TStartupClock& clock);

// The user's settings of the program: "Quillmere/Quillmere.ini" in the
// user's configuration folder ($XDG_CONFIG_HOME, else ~/.config).
std::unique_ptr<QSettings> UserSettings();

// The files named on the command line (bytes) with the working folder put
// before those not given from the root.
std::vector<std::string> AbsolutePaths(const std::vector<std::string>& files);

// A start while the window runs on the display: hands `files` (absolute
// paths) to the running window and returns the exit status, 0 once the
// window has taken them, 1 (with a word on standard error) when it could
// not be reached.
int HandOverToRunningWindow(TSingleInstance& instance, const std::vector<std::string>& files, bool fresh);

// The files named on the command line go to the Images Palette as if they
// were dropped onto the window; a name relative to the working folder is
// taken from there.
void AddPicturesToImagesPalette(TForm1& form, const std::vector<std::string>& files);

}  // namespace quill
