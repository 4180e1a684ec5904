#pragma once
// The work as data: the page setup and drawing state, the Images Palette,
// the Pages Palette (each page with the objects it was made from, when it
// has them) and the easel, with every picture the objects show named once.
//
// The window turns itself into a TWork and back; the kept work folder and
// the album document are two ways of storing one. Images are named by the
// store that holds them (a file of the folder, an entry of the document).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/picturehash.h"
#include "common/pxbitmap.h"
#include "common/pxdrawstyles.h"
#include "common/pxioparams.h"
#include "easel/pxvobject.h"
#include "system/errors.h"

namespace quill {

// Stored work that cannot be read back: the text says what is wrong.
class EWorkDamaged : public EQuillError {
 public:
  using EQuillError::EQuillError;
};
// Stored work written by a newer version of the program.
class EWorkNewer : public EWorkDamaged {
 public:
  using EWorkDamaged::EWorkDamaged;
};
// A write given up on request (the window closes, or something changed).
class EWorkCancelled : public EQuillError {
 public:
  using EQuillError::EQuillError;
};

// A paper's size in millimetres, as the page setup names it.
struct TPaperMillimetres {
  double Width = 0;
  double Height = 0;
  friend bool operator==(const TPaperMillimetres&, const TPaperMillimetres&) = default;
};

// The paper and page of the easel: printer, paper and orientation, and the
// page size the window uses (hundredths of a millimetre).
struct TWorkPaper {
  std::string PrinterName;  // UTF-8
  int PaperId = 0;          // the page setup's paper id (QPageSize::PageSizeId)
  TPaperMillimetres Millimetres;
  bool Landscape = false;
  int PageWidth = 21000;
  int PageHeight = 29700;
};

struct TWorkCaption {
  std::string Text;  // UTF-8
  TColor Background = clWhite;
  TBrushStyle Style = bsSolid;
  friend bool operator==(const TWorkCaption&, const TWorkCaption&) = default;
};

// What a page was made from: the easel's paper, colour and own pixels (a
// picture, -1 for the blank page) and its objects, bottom to top; Picture
// fields and Shown index TWorkEasel::Pictures.
struct TWorkPageSource {
  TWorkPaper Paper;
  TColor PageColor = clWhite;
  int Shown = -1;
  std::vector<TPxVObject> Objects;
  // Whether the easel smoothed its objects when it flattened them (its
  // "Antialiasing"); unknown for pages kept before it was recorded, which
  // cannot be drawn again to the pixel.
  std::optional<bool> Antialias;
};

struct TWorkEntry {
  std::string File;  // the image in its store
  int Width = 0;
  int Height = 0;
  TWorkCaption Top, Bottom, Info;
  TIOParamsVals Params;
  TColor Background = clBtnFace;
  int Delay = 100;
  std::optional<TWorkPageSource> Source;  // pages made since pages kept their objects
};

struct TWorkPalette {
  std::vector<TWorkEntry> Entries;
  std::vector<int> Selection;  // in the order of selection
  int Current = -1;
};

struct TWorkObject {
  int Handle = 0;
  TPxVObject Record;  // Picture: an index into TWorkEasel::Pictures, or -1
};

struct TWorkEasel {
  std::string PageFile;  // the page bitmap
  // Every picture of the easel's objects and of the pages' sources, each
  // once.
  std::vector<std::string> Pictures;
  TPxVObject Template;  // Picture as in the objects
  std::vector<TWorkObject> Objects;  // bottom to top
  std::vector<int> Selection;
  uint32_t Tool = 0;
  std::string ToolButton;  // the pressed tool button: two of them share a tool
  bool Antialias = false;
};

// The album document the work is (the kept work remembers it): its path,
// empty while the work is untitled, and whether the work changed since it
// was last opened or saved there.
struct TWorkDocument {
  std::string Path;  // UTF-8
  bool Unsaved = false;
};

struct TWork {
  TWorkPaper Paper;
  TColor PageColor = clWhite;
  TColor BrushColor = clWhite;
  TColor PenColor = clBlack;
  int PenWidth = 1;
  TWorkPalette Images;
  TWorkPalette Pages;
  TWorkEasel Easel;
  TWorkDocument Document;
};

}  // namespace quill
