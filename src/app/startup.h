#pragma once
// The program's start-up, up to the message loop.
#include <QSettings>
#include <QStringList>
#include <memory>

#include "app/mainwindow.h"
#include "app/startupclock.h"

namespace quill {

// Titles the application, shows the splash window, creates the main window
// (whose FormCreate holds the splash on screen by `clock`), creates the text
// style dialog and the about box hidden, and closes the splash. The caller
// shows the returned window and runs the message loop.
std::unique_ptr<TForm1> StartUp(const TStartupClock& clock);

// The user's settings of the program (~/.config/Quillmere/Quillmere.ini).
std::unique_ptr<QSettings> UserSettings();

// The files named on the command line go to the Images Palette as if they
// were dropped onto the window; a name relative to the working folder is
// taken from there.
void AddPicturesToImagesPalette(TForm1& form, const QStringList& files);

}  // namespace quill
