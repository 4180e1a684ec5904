#pragma once
// The help panel's entries: a short explanation for each control the mouse
// can enter, and the default text about the program.
//
// An entry is a list of runs. The first run is the title; each run carries a
// style of the panel's style sheet and tells whether it starts a paragraph.
// Texts are Windows-1252 bytes, as the program keeps all its texts.
#include <string_view>
#include <vector>

namespace quill {

enum THelpStyle {
  hsText = 0,      // running text
  hsTitle = 1,     // the title of an entry
  hsEmphasis = 2,  // names of controls and areas, and "Important! "
};

struct THelpRun {
  const char* Text;
  int Style;
  bool NewParagraph;
};

using THelpEntry = std::vector<THelpRun>;

// The entry of the control with this name; the default entry for any name
// without one.
const THelpEntry& HelpEntryFor(std::string_view controlName);
const THelpEntry& DefaultHelpEntry();

// The names of the controls that have an entry of their own.
std::vector<std::string_view> HelpControlNames();
// The names of the context menu's items that have an entry of their own
// (HelpEntryFor finds them too).
std::vector<std::string_view> HelpMenuItemNames();

}  // namespace quill
