/*
 * Turns the program's arguments into a TCommandLine, prints help, version and the manual page, and
 * runs the album and thumbnail modes without a window. Every consumer reads the one table
 * kOptions: the QCommandLineParser built in ParseCommandLine, the quick IsCommandLineMode check,
 * HelpText and ManualPage. ParseCommandLine lets the parser read the decoded text and then walks
 * the raw argv bytes with SplitBytes, so that file names reach TCommandLine as the bytes given
 * rather than re-encoded from decoded text. RunCommandLine prints or rejects the non-album modes,
 * then switches to the offscreen platform before making a QGuiApplication and handing over to
 * WriteThumbnail or MakeAlbum.
 */
#include "app/commandline.h"

#include <QColor>
#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "album/document.h"
#include "app/albummode.h"
#include "app/help/helpdocument.h"
#include "common/numbers.h"
#include "output/pximagewriter.h"
#include "system/stagedfiles.h"

#ifndef QUILL_VERSION
// Used by VersionText and the manual page's header when the build does not define the version.
#define QUILL_VERSION "unknown"
#endif

namespace quill {

namespace {

// Each entry is long name, short name ("" for none), value name ("" for a flag), description and a
// window flag; the order here is the order of --help and the manual page. Only --fresh has the
// window flag, so IsCommandLineMode ignores it and a bare --fresh still opens the window.
constexpr std::array<TCommandOption, 8> kOptions = {{
    {"fresh", "", "",
     "Open the window empty instead of bringing back the work kept when Quillmere last closed. "
     "The kept work is left as it is; once this session's work is kept in its place, the "
     "earlier work is set aside beside it, not deleted.",
     true},
    {"album", "", "FILE",
     "Make an album of the pictures and write it to FILE, without opening the window: one PDF "
     "document when FILE ends in .pdf, otherwise one image file per page, named FILE_1.ext, "
     "FILE_2.ext and so on, in the format the extension names (.jpg, .png, .tif, .bmp, .gif, "
     ".pcx and others). Each picture gets a page of its own, fitted to the page and centred. "
     "Given albums (.quillmere files) instead of pictures, it writes their pages, each drawn from "
     "its objects as the window draws it, on its own paper and in its own orientation."},
    {"paper", "", "a4|a5|letter|legal", "The paper of the album's pages; a4 when not given."},
    {"landscape", "", "", "Lay the album's pages out in landscape."},
    {"color", "", "COLOR",
     "The colour of the album's pages, a name such as white or #rrggbb; white when not given."},
    {"thumbnail", "", "ALBUM PNG SIZE",
     "Write the first page of the album ALBUM (a .quillmere file) as the PNG file PNG, at most SIZE "
     "pixels a side (1 to 4096), without opening the window; file managers call it to show albums. "
     "An album without pages gives a blank page of its paper and colour."},
    {"help", "h", "", "Show this help and exit."},
    {"version", "v", "", "Show the program's version and exit."},
}};

// What the program does with its arguments, for --help and the manual page.
constexpr const char* kDescription =
    "Without --album the window opens and the pictures named go to the Images Palette. The window "
    "brings back the work kept when it last closed, unless --fresh is given. With --album the album is "
    "made without a window, on any machine, also without a display, and the kept work is neither read "
    "nor written.";

// Maps a --paper word to the page size it stands for.
struct TPaperName {
  const char* name;
  QPageSize::PageSizeId id;
};
// Compared against the lower-cased --paper value, so "A4" and "a4" both match.
constexpr TPaperName kPapers[] = {
    {"a4", QPageSize::A4}, {"a5", QPageSize::A5}, {"letter", QPageSize::Letter}, {"legal", QPageSize::Legal}};

// The short name comes first when there is one: help gives {"h", "help"}, album gives {"album"}.
QStringList OptionNames(const TCommandOption& option) {
  QStringList names{QString::fromLatin1(option.name)};
  if (*option.shortName != '\0') names.prepend(QString::fromLatin1(option.shortName));
  return names;
}

// The paper's side in hundredths of a millimetre, as the page setup rounds it.
int Hundredths(qreal millimetres) { return static_cast<int>(Round(millimetres * 100.0)); }

// Landscape swaps the sides, so A4's 210 × 297 mm becomes 297 × 210 mm.
QSizeF OrientedMillimetres(const TAlbumSettings& settings) {
  const QSizeF size = settings.paper.size(QPageSize::Millimeter);
  return settings.orientation == QPageLayout::Landscape ? size.transposed() : size;
}

// Encodes text in the local file-name encoding, the inverse of the QFile::decodeName used for
// argv.
std::string LocalBytes(const QString& text) { return QFile::encodeName(text).toStdString(); }

// The option of the table an argument names ("--album", "-album",
// "--album=x"), or null for a positional argument.
const TCommandOption* OptionNamed(const std::string& argument) {
  // A lone "-" or any argument not starting with a dash is not an option.
  if (argument.size() < 2 || argument[0] != '-') return nullptr;
  // Strips one dash or two, so "-album" and "--album" give the same name, as the parser's
  // single-dash long mode reads them.
  std::string name = argument.substr(argument[1] == '-' ? 2 : 1);
  // "--album=x.pdf" gives "album"; without '=' find returns npos and the whole name is kept.
  name = name.substr(0, name.find('='));
  for (const TCommandOption& option : kOptions)
    if (name == option.name || name == option.shortName) return &option;
  return nullptr;
}

// The bytes of the positional arguments and of the --album value, found by
// walking the arguments as the option parser does.
struct TArgumentBytes {
  // File names in argv order, exactly as their bytes arrived.
  std::vector<std::string> positional;
  std::string albumValue;
  // Tells a missing --album apart from an empty value such as "--album=".
  bool hasAlbumValue = false;
  std::string thumbnailValue;
  bool hasThumbnailValue = false;
};

// Index 0 is the program name and is skipped.
TArgumentBytes SplitBytes(const std::vector<std::string>& arguments) {
  TArgumentBytes split;
  bool optionsEnded = false;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Once "--" has been seen, and for empty or dashless arguments and a lone "-", the argument is
    // a file name.
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      split.positional.push_back(argument);
      continue;
    }
    // "--" itself is neither an option nor a file.
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const TCommandOption* option = OptionNamed(argument);
    // Flags take no value, so only options with a value name may consume the next argument.
    if (option == nullptr || *option->valueName == '\0') continue;
    const size_t equals = argument.find('=');
    std::string value;
    // An inline value after '=' leaves the next argument alone; otherwise the next one is consumed
    // by ++i so it is not counted as positional, and at the end of the list the value stays empty.
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    }
    // Only the file-name values are kept as bytes; --paper and --color are read from the parser's
    // text.
    if (std::string_view(option->name) == "album") {
      split.albumValue = value;
      split.hasAlbumValue = true;
    } else if (std::string_view(option->name) == "thumbnail") {
      split.thumbnailValue = value;
      split.hasThumbnailValue = true;
    }
  }
  return split;
}

// Flushes at once so each message appears as soon as it is printed.
void Print(FILE* stream, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
  std::fflush(stream);
}

// A command holding only the usage-error mode and its message; every other field keeps its
// default.
TCommandLine UsageError(const QString& error) {
  TCommandLine command;
  command.mode = TCommandLine::clUsageError;
  command.error = error;
  return command;
}

// Why the files named cannot be taken together, or "": albums and pictures
// are not mixed, since an album's pages are written as they are while
// pictures are laid out on pages of the paper given.
QString MixedInputsError(const std::vector<std::string>& files) {
  // Mixing is an error only with some but not all albums: "a.quillmere b.jpg" gives 1 album of 2.
  // No files at all give 0 and pass.
  const auto albums = std::count_if(files.begin(), files.end(), [](const std::string& f) { return IsAlbumFileName(f); });
  if (albums == 0 || albums == static_cast<std::ptrdiff_t>(files.size())) return {};
  return QStringLiteral("albums (%1 files) and pictures cannot be mixed on one command line: name either albums or "
                        "pictures")
      .arg(QLatin1String(kAlbumExtension));
}

// Reads the album's settings out of a parser that has parsed; file names
// are taken from `bytes`.
TCommandLine AlbumCommand(const QCommandLineParser& parser, const TArgumentBytes& bytes) {
  TCommandLine command;
  command.mode = TCommandLine::clAlbum;
  TAlbumSettings& album = command.album;
  const QString output = parser.value(QStringLiteral("album"));
  // Catches "--album=" and an empty next argument.
  if (output.isEmpty()) return UsageError(QStringLiteral("--album needs a file name"));
  // The raw bytes win over the re-encoded text when the walk found the value.
  album.output = bytes.hasAlbumValue ? bytes.albumValue : LocalBytes(output);
  const std::string extension = ImageFileExtension(album.output);
  // Any extension other than .pdf must have an image writer, else the output name is refused
  // before any picture is read.
  if (extension != ".pdf" && !HasImageWriter(extension))
    return UsageError(QStringLiteral("no writer for the file name \"%1\": give it an extension such as "
                                     ".pdf, .jpg or .png")
                          .arg(output));

  if (parser.isSet(QStringLiteral("paper"))) {
    const QString name = parser.value(QStringLiteral("paper")).toLower();
    bool known = false;
    // The loop checks all entries; known records whether any matched.
    for (const TPaperName& paper : kPapers) {
      if (name == QLatin1String(paper.name)) {
        album.paper = QPageSize(paper.id);
        known = true;
      }
    }
    // The message quotes the value as typed, not lower-cased.
    if (!known)
      return UsageError(QStringLiteral("unknown paper \"%1\" (a4, a5, letter or legal)")
                            .arg(parser.value(QStringLiteral("paper"))));
  }
  if (parser.isSet(QStringLiteral("landscape"))) album.orientation = QPageLayout::Landscape;
  if (parser.isSet(QStringLiteral("color"))) {
    const QString name = parser.value(QStringLiteral("color"));
    // Accepts colour names and "#rrggbb"; alpha is dropped below, since only red, green and blue
    // are kept.
    const QColor colour = QColor::fromString(name);
    if (!colour.isValid()) return UsageError(QStringLiteral("unknown colour \"%1\"").arg(name));
    album.pageColor = RGBColor(static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
                               static_cast<uint8_t>(colour.blue()));
  }

  if (bytes.positional.empty()) return UsageError(QStringLiteral("no pictures to make the album of"));
  album.pictures = bytes.positional;
  if (const QString mixed = MixedInputsError(album.pictures); !mixed.isEmpty()) return UsageError(mixed);
  // Checking the first file is enough because the mixed check has just ensured all files are of
  // one kind.
  album.fromDocuments = IsAlbumFileName(album.pictures.front());
  if (album.fromDocuments) {
    // An album document's pages keep their own layout, so layout options given with albums are
    // refused rather than ignored.
    for (const char* pictureOnly : {"paper", "landscape", "color"}) {
      if (parser.isSet(QLatin1String(pictureOnly)))
        return UsageError(QStringLiteral("--%1 belongs to an album of pictures: the pages of an album document keep "
                                         "their own paper, orientation and colour")
                              .arg(QLatin1String(pictureOnly)));
    }
  }
  return command;
}

// Reads --thumbnail ALBUM PNG SIZE out of a parser that has parsed; file
// names are taken from `bytes`.
TCommandLine ThumbnailCommand(const QCommandLineParser& parser, const TArgumentBytes& bytes) {
  // --help and --version are handled before this, so they are not in the list.
  for (const char* other : {"album", "paper", "landscape", "color", "fresh"}) {
    if (parser.isSet(QLatin1String(other)))
      return UsageError(QStringLiteral("--%1 cannot be given with --thumbnail").arg(QLatin1String(other)));
  }
  const QString album = parser.value(QStringLiteral("thumbnail"));
  // The value of --thumbnail is the album; PNG and SIZE arrive as the only two positionals.
  const QStringList rest = parser.positionalArguments();
  if (album.isEmpty() || rest.size() != 2)
    return UsageError(QStringLiteral("--thumbnail needs an album, a PNG file and a size: --thumbnail ALBUM PNG SIZE"));
  bool number = false;
  // "abc", 0 and anything above kMaxThumbnailSize are all refused.
  const int size = rest[1].toInt(&number);
  if (!number || size < 1 || size > kMaxThumbnailSize)
    return UsageError(QStringLiteral("the thumbnail's size \"%1\" is not a number of pixels from 1 to %2")
                          .arg(rest[1])
                          .arg(kMaxThumbnailSize));
  TCommandLine command;
  command.mode = TCommandLine::clThumbnail;
  command.thumbnail.album = bytes.hasThumbnailValue ? bytes.thumbnailValue : LocalBytes(album);
  // The raw bytes of PNG are used when the walk found exactly its two positionals, otherwise the
  // parser's text re-encoded.
  command.thumbnail.output = bytes.positional.size() == 2 ? bytes.positional[0] : LocalBytes(rest[0]);
  command.thumbnail.size = size;
  return command;
}

// Wraps `text` to lines of at most `width` characters, each line after the
// first starting with `indent`.
QString Wrapped(const QString& text, int width, const QString& indent) {
  // Width 10 and "aaa bbb ccc": "aaa bbb" is 7 wide, adding " ccc" would make 11, so ccc starts a
  // new line after the indent. A word longer than the width still goes alone on its line,
  // unbroken; empty text gives "".
  QString result;
  QString line;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
      result += line + QLatin1Char('\n') + indent;
      line.clear();
    }
    if (!line.isEmpty()) line += QLatin1Char(' ');
    line += word;
  }
  return result + line;
}

// Gives "-h, --help" or "--thumbnail ALBUM PNG SIZE".
QString Synopsis(const TCommandOption& option) {
  QString text = QStringLiteral("--") + QLatin1String(option.name);
  if (*option.shortName != '\0') text = QStringLiteral("-") + QLatin1String(option.shortName) + QStringLiteral(", ") + text;
  if (*option.valueName != '\0') text += QLatin1Char(' ') + QLatin1String(option.valueName);
  return text;
}

// Escapes text for troff: backslashes and leading dots or quotes.
QString Troff(QString text) {
  // Backslashes are escaped first, so the backslashes added by the next steps are not doubled.
  text.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
  // Every hyphen becomes \- so options such as --album are printed with real hyphens by troff.
  text.replace(QLatin1Char('-'), QStringLiteral("\\-"));
  // A leading dot or quote would be read as a request; \& is a zero-width character that keeps it
  // text.
  if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('\'')))
    text.prepend(QStringLiteral("\\&"));
  return text;
}

// Where --help says the user guide is: the file the "Help" command opens.
QString GuideLine() {
  // Empty when FindHelpDocument finds no guide, which gives the "not found" line.
  const QString guide = FindHelpDocument(ProgramFolder());
  if (guide.isEmpty())
    return QStringLiteral("\nUser guide: not found beside the program nor in ../share/quillmere.\n");
  return QStringLiteral("\nUser guide: %1\n").arg(guide);
}

}  // namespace

// A view over the static table; it stays valid for the program's whole run.
std::span<const TCommandOption> CommandOptions() { return kOptions; }

// The side is first rounded to hundredths of a millimetre and then reduced by ten with Div: A4
// portrait 210 mm gives 21000 before Div.
int TAlbumSettings::PageWidth() const { return Div(Hundredths(OrientedMillimetres(*this).width()), 10); }
int TAlbumSettings::PageHeight() const { return Div(Hundredths(OrientedMillimetres(*this).height()), 10); }

// Argument 0, the program name, is kept too.
QStringList ArgumentList(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QFile::decodeName(argv[i]);
  return arguments;
}

// Text and bytes have the same count and order, which SplitBytes and the parser's positionals rely
// on.
TArguments TArguments::FromArgv(int argc, char** argv) {
  TArguments arguments;
  arguments.text = ArgumentList(argc, argv);
  for (int i = 0; i < argc; ++i) arguments.bytes.emplace_back(argv[i]);
  return arguments;
}

// For callers holding only text: the bytes are the text re-encoded.
TArguments TArguments::FromText(const QStringList& text) {
  TArguments arguments;
  arguments.text = text;
  for (const QString& argument : text) arguments.bytes.push_back(LocalBytes(argument));
  return arguments;
}

// Looks only at names, without parsing: "--album", "--album=x" and "-h" match; nothing after "--"
// counts.
bool IsCommandLineMode(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == QLatin1String("--")) break;
    for (const TCommandOption& option : kOptions) {
      if (option.windowOption) continue;
      const QString name = QStringLiteral("--") + QLatin1String(option.name);
      if (argument == name || argument.startsWith(name + QLatin1Char('='))) return true;
      if (*option.shortName != '\0' && argument == QStringLiteral("-") + QLatin1String(option.shortName))
        return true;
    }
  }
  return false;
}

TCommandLine ParseCommandLine(const QStringList& arguments) { return ParseCommandLine(TArguments::FromText(arguments)); }

TCommandLine ParseCommandLine(const TArguments& arguments) {
  QCommandLineParser parser;
  // Reads "-album" as "--album", matching how OptionNamed treats a single dash.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  for (const TCommandOption& option : kOptions) {
    QCommandLineOption parsed(OptionNames(option), QString::fromUtf8(option.description));
    if (*option.valueName != '\0') parsed.setValueName(QString::fromLatin1(option.valueName));
    parser.addOption(parsed);
  }
  parser.addPositionalArgument(QString::fromLatin1(kPicturesArgument), QString::fromUtf8(kPicturesDescription));
  // Unknown options and options missing a value end here with the parser's own message.
  if (!parser.parse(arguments.text)) return UsageError(parser.errorText());
  // The parser and the walk over the bytes agree on what is positional;
  // should they ever not, the names are taken from the text.
  TArgumentBytes bytes = SplitBytes(arguments.bytes);
  // If the counts differ, the parser's positionals win, re-encoded, so that bytes.positional never
  // disagrees with what the parser saw.
  if (bytes.positional.size() != static_cast<size_t>(parser.positionalArguments().size())) {
    bytes.positional.clear();
    for (const QString& name : parser.positionalArguments()) bytes.positional.push_back(LocalBytes(name));
  }

  // Help, then version, are checked before any other option, so "--help --paper x" prints help
  // instead of an error.
  if (parser.isSet(QStringLiteral("help"))) {
    TCommandLine command;
    command.mode = TCommandLine::clHelp;
    return command;
  }
  if (parser.isSet(QStringLiteral("version"))) {
    TCommandLine command;
    command.mode = TCommandLine::clVersion;
    return command;
  }
  if (parser.isSet(QStringLiteral("thumbnail"))) return ThumbnailCommand(parser, bytes);
  if (parser.isSet(QStringLiteral("album"))) {
    // --fresh concerns kept window work, which album mode neither reads nor writes.
    if (parser.isSet(QStringLiteral("fresh"))) return UsageError(QStringLiteral("--fresh belongs to the window, not to --album"));
    return AlbumCommand(parser, bytes);
  }
  // In window mode the layout options have nothing to apply to and are refused.
  for (const char* albumOnly : {"paper", "landscape", "color"}) {
    if (parser.isSet(QLatin1String(albumOnly)))
      return UsageError(QStringLiteral("--%1 belongs to --album").arg(QLatin1String(albumOnly)));
  }
  // The window's Images Palette gets the same rule against mixing albums and pictures.
  if (const QString mixed = MixedInputsError(bytes.positional); !mixed.isEmpty()) return UsageError(mixed);
  TCommandLine command;
  command.files = bytes.positional;
  command.fresh = parser.isSet(QStringLiteral("fresh"));
  return command;
}

QString HelpText(const QString& programName) {
  QString text = QStringLiteral("Usage: %1 [--fresh] [PICTURE]...\n"
                                "  or:  %1 --album FILE [--paper PAPER] [--landscape] [--color COLOR] "
                                "PICTURE...\n"
                                "  or:  %1 --album FILE ALBUM.quillmere...\n"
                                "  or:  %1 --thumbnail ALBUM PNG SIZE\n\n")
                     .arg(programName);
  text += Wrapped(QLatin1String(kDescription), 78, QString()) +
          QStringLiteral("\n\nOptions:\n");
  // 26 columns, the width the synopsis column is padded to.
  const QString indent(26, QLatin1Char(' '));
  for (const TCommandOption& option : kOptions) {
    QString synopsis = QStringLiteral("  ") + Synopsis(option);
    // "  -h, --help" is 12 characters and is padded, with its description beside it; "
    // --thumbnail ALBUM PNG SIZE" is 28, so its description starts on the next line at the indent.
    synopsis = synopsis.size() < 25 ? synopsis.leftJustified(26) : synopsis + QLatin1Char('\n') + indent;
    // 52 characters after a 26-column indent keeps every line within 78 columns.
    text += synopsis + Wrapped(QString::fromUtf8(option.description), 52, indent) + QLatin1Char('\n');
  }
  text += QStringLiteral("\n") +
          Wrapped(QStringLiteral("Exit status: %1 done; %2 a picture or an album was skipped or could not be read, or no page was made; "
                                 "%3 the command line is wrong; %4 the album could not be written.")
                      .arg(kExitDone)
                      .arg(kExitSkipped)
                      .arg(kExitUsage)
                      .arg(kExitCannotWrite),
                  78, QString()) +
          QStringLiteral("\n");
  return text;
}

QString VersionText() { return QStringLiteral("Quillmere " QUILL_VERSION "\n"); }

// The synopsis is written by hand in troff, while option entries come from kOptions through Troff
// and Synopsis.
QString ManualPage() {
  QString page = QStringLiteral(".TH QUILLMERE 1 \"\" \"Quillmere " QUILL_VERSION "\"\n"
                                ".SH NAME\nquillmere \\- lay out photographs on printable pages\n"
                                ".SH SYNOPSIS\n.B quillmere\n[\\-\\-fresh] [\\fIPICTURE\\fR]...\n.br\n"
                                ".B quillmere \\-\\-album\n\\fIFILE\\fR [\\fIOPTION\\fR]... "
                                "\\fIPICTURE\\fR...\n.br\n"
                                ".B quillmere \\-\\-album\n\\fIFILE\\fR \\fIALBUM\\fR.quillmere...\n.br\n"
                                ".B quillmere \\-\\-thumbnail\n\\fIALBUM\\fR \\fIPNG\\fR \\fISIZE\\fR\n"
                                ".SH DESCRIPTION\n") +
                 Troff(QLatin1String(kDescription)) + QStringLiteral("\n.SH OPTIONS\n");
  for (const TCommandOption& option : kOptions) {
    page += QStringLiteral(".TP\n.B ") + Troff(Synopsis(option)) + QLatin1Char('\n') +
            Troff(QString::fromUtf8(option.description)) + QLatin1Char('\n');
  }
  // The positional argument follows the options, as an italic term.
  page += QStringLiteral(".TP\n.I ") + QLatin1String(kPicturesArgument) + QLatin1Char('\n') +
          Troff(QString::fromUtf8(kPicturesDescription)) + QLatin1Char('\n');
  page += QStringLiteral(".SH EXIT STATUS\n%1 done; %2 a picture or an album was skipped or could not be read, or no page "
                         "was made; %3 the command line is wrong; %4 the album could not be written.\n")
              .arg(kExitDone)
              .arg(kExitSkipped)
              .arg(kExitUsage)
              .arg(kExitCannotWrite);
  page += QStringLiteral(".SH FILES\n.TP\n.I quillmere_help.pdf\nThe user guide, which the Help command opens "
                         "and \\-\\-help names. The program looks for it beside its executable, then in "
                         "\\&../share/quillmere relative to it (/usr/share/quillmere for /usr/bin/quillmere).\n");
  return page;
}

int RunCommandLine(int argc, char** argv) {
  const QStringList arguments = ArgumentList(argc, argv);
  // Only the part after the last '/' names the program in messages: "/usr/bin/quillmere" gives
  // "quillmere".
  const QString program = arguments.isEmpty() ? QStringLiteral("quillmere") : arguments.first().section(QLatin1Char('/'), -1);
  const TCommandLine command = ParseCommandLine(TArguments::FromArgv(argc, argv));
  switch (command.mode) {
    // Help also says where the user guide was found, or that it was not.
    case TCommandLine::clHelp: Print(stdout, HelpText(program) + GuideLine()); return kExitDone;
    case TCommandLine::clVersion: Print(stdout, VersionText()); return kExitDone;
    case TCommandLine::clUsageError:
      Print(stderr, QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, command.error));
      return kExitUsage;
    // A command line that would open the window parses fine, but this path has no window, so it
    // counts as a usage error.
    case TCommandLine::clWindow:
      Print(stderr, QStringLiteral("%1: nothing to do without the window\n").arg(program));
      return kExitUsage;
    case TCommandLine::clAlbum:
    case TCommandLine::clThumbnail: break;
  }
  // Ctrl-C, a closed terminal or a stop request removes what the album has
  // staged beside its output and ends with 128 + the signal. Before any
  // thread starts, so that every one of them leaves the signals to the one
  // that cleans up.
  platform::RemoveStagedFilesOnSignals();
  // No window is shown, so no display is needed: fonts and bitmaps work on
  // the offscreen platform, over SSH and in scripts alike.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt sees only the program name, so none of the program's options reach its own argument
  // handling.
  int qtArgc = 1;
  // Fonts and image painting need a GUI application, even on the offscreen platform.
  QGuiApplication app(qtArgc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Quillmere"));
  // The thumbnail's exit status comes straight from WriteThumbnail, which reports its errors to
  // stderr itself.
  if (command.mode == TCommandLine::clThumbnail) return WriteThumbnail(command.thumbnail, program.toStdString(), stderr);
  // Messages go to stderr prefixed with the program's name, keeping stdout free.
  TAlbumProgress progress(stderr, program.toStdString());
  try {
    return MakeAlbum(command.album, progress);
  } catch (const std::exception& error) {
    // What the album could not even begin with (the temporary stores of
    // its palettes refused by a full disk or a file-size limit, say) is
    // reported like any failed write.
    progress.Failed(error.what());
    return kExitCannotWrite;
  }
}

}  // namespace quill
