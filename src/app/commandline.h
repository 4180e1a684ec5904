#pragma once
// The program's command line. Without options it opens the window, and the
// files named go to the Images Palette. With --album it makes an album from
// the pictures named and writes it without showing a window (albummode.h).
//
// The options are one table of data (CommandOptions), from which the parser,
// the --help text and the manual page are all made, so the three never
// disagree.
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <span>
#include <string>
#include <vector>

#include "common/pxcolor.h"

namespace quill {

// One option: its long name (written --name), an optional one-letter name
// (written -n), the name of its value (empty for a switch) and what it does.
struct TCommandOption {
  const char* name;
  const char* shortName;
  const char* valueName;
  const char* description;
  bool windowOption = false;  // belongs to the window, not to the modes without it
};

// Every option the program takes, in the order --help lists them.
std::span<const TCommandOption> CommandOptions();

// The pictures named after the options: how --help and the manual page
// write them, and what they are.
inline constexpr const char* kPicturesArgument = "PICTURE";
inline constexpr const char* kPicturesDescription =
    "Picture files, read as the Images Palette reads them; a file of several frames gives one "
    "page per frame.";

// Exit statuses of the command line.
inline constexpr int kExitDone = 0;
inline constexpr int kExitSkipped = 1;     // an input was skipped, or no page was made
inline constexpr int kExitUsage = 2;       // the command line itself is wrong
inline constexpr int kExitCannotWrite = 3; // the album could not be written

// What the album is made of.
struct TAlbumSettings {
  std::string output;                 // the file name as given (local 8-bit)
  std::vector<std::string> pictures;  // likewise, in order
  QPageSize paper = QPageSize(QPageSize::A4);
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  TColor pageColor = clWhite;
  // The inputs are album documents (NAME.quillmere), not pictures: their
  // pages are written as they are, each on its own paper; the paper,
  // orientation and colour above are not used.
  bool fromDocuments = false;

  // The page in pixels: the paper's size in tenths of a millimetre, with
  // the orientation applied (A4 portrait 2100 x 2970).
  int PageWidth() const;
  int PageHeight() const;
};

// The small picture of an album that file managers show.
struct TThumbnailSettings {
  std::string album;   // the file name as given (local 8-bit)
  std::string output;  // a PNG file
  int size = 0;        // the picture's largest side, at most
};
// The largest --thumbnail size taken.
inline constexpr int kMaxThumbnailSize = 4096;

struct TCommandLine {
  enum TMode { clWindow, clAlbum, clThumbnail, clHelp, clVersion, clUsageError };
  TMode mode = clWindow;
  QString error;              // for clUsageError, one line without the program name
  TAlbumSettings album;       // for clAlbum
  TThumbnailSettings thumbnail;  // for clThumbnail
  // For clWindow: the files to add to the Images Palette, as given (bytes).
  std::vector<std::string> files;
  bool fresh = false;         // for clWindow: start empty, leaving the kept work alone
};

// The arguments as the program received them (the program's name first):
// as text, decoded from the locale's encoding, for the option parser, and
// as the bytes they were. File names are taken as bytes, which need not
// be valid in any encoding: a name whose bytes are not UTF-8 still names
// its file.
struct TArguments {
  QStringList text;
  std::vector<std::string> bytes;

  static TArguments FromArgv(int argc, char** argv);
  // Arguments known as text only; their bytes are the locale's encoding.
  static TArguments FromText(const QStringList& text);
};

// True when the arguments (the program's name first) ask for a mode that
// runs without the window: any option of the table but the window's own
// (--fresh) names one, since the others but --help and --version belong to
// --album.
bool IsCommandLineMode(const QStringList& arguments);

// Reads the arguments (the program's name first).
TCommandLine ParseCommandLine(const TArguments& arguments);
TCommandLine ParseCommandLine(const QStringList& arguments);

// The arguments as the program received them.
QStringList ArgumentList(int argc, char** argv);

// The --help text and the --version line.
QString HelpText(const QString& programName);
QString VersionText();
// The manual page (troff, man macros) made from the same table.
QString ManualPage();

// Runs a mode of ParseCommandLine other than clWindow: prints help,
// version or the usage error, or makes the album or the thumbnail on Qt's
// offscreen platform.
// Returns the exit status.
int RunCommandLine(int argc, char** argv);

}  // namespace quill
