#pragma once
// Making an album without the window: the pictures go through the same
// components the window uses. Each picture (each frame of a file of several)
// is read into an Images Palette, placed on a page of the easel as "Add
// Image to Page" places it, fitted as "Fit Object to Page" fits it, centred,
// flattened with antialiasing and appended to a Pages Palette as "Add" does;
// then the pages are written as one PDF document or as numbered image files.
//
// The pictures are made into pages on every core, each picture on a thread
// of its own with a palette and an easel of its own (albumpictures.h); the
// pages join the album's Pages Palette in the order of the pictures, and
// every message comes in that order too, so the album is the same to the
// byte whatever the number of cores.
//
// Memory holds about one picture and one page per core whatever their
// number: each picture leaves its Images Palette once its page is made, and
// the pages wait in the Pages Palette's store, a temporary file.
#include <cstdio>
#include <string>

#include "app/commandline.h"
#include "common/pxbitmap.h"
#include "common/pxioparams.h"

namespace quill {

class TPxMultiView;
class TPxVectView;

// Progress and errors on a stream (standard error): one line per picture, or
// one bar redrawn in place when the stream is a terminal.
class TAlbumProgress {
 public:
  TAlbumProgress(FILE* stream, std::string programName);
  TAlbumProgress(FILE* stream, std::string programName, bool bar);

  // Picture `index` (from 0) of `count` is being read.
  void Reading(int index, int count, const std::string& name);
  // It gave `pages` pages.
  void Read(int pages);
  // It was skipped for `reason`.
  void Skipped(const std::string& name, const std::string& reason);
  // Only `pages` of its `frames` frames made pages, for `reason`; those
  // pages are written.
  void CutShort(const std::string& name, int pages, int frames, const std::string& reason);
  void Writing(const std::string& output, int pages);
  void Written();
  // An error that ends the album.
  void Failed(const std::string& message);

 private:
  void EndBar();
  void Line(const std::string& text);

  FILE* stream_;
  std::string program_;
  bool bar_;
  bool barShown_ = false;
  int index_ = 0;
  int count_ = 0;
  std::string name_;
};

// The page steps of the window's commands, on components without a window.
//
// "New Page": the easel's page becomes `width` x `height` pixels of `colour`
// (reusing its pixels when it already has that size).
void NewAlbumPage(TPxVectView& easel, int width, int height, TColor colour);
// "Add Image to Page" with entry `index` of `images`: a picture object at the
// top left, a quarter of the page wide, with the picture's proportions; it
// joins the selection. The entry leaves `images` and the object holds its
// picture itself, not a copy, so that a picture of any size is in memory
// once (the easel keeps nothing of it once the page is flattened). Returns
// the object's handle, or -1 when there is no such entry or picture.
int AddImageToPage(TPxVectView& easel, TPxMultiView& images, int index);
// "Fit Object to Page" on every selected object.
void FitObjectsToPage(TPxVectView& easel);
// Moves object `hobj` to the middle of the page: left = (page width - object
// width) div 2, likewise top.
void CentreObjectOnPage(TPxVectView& easel, int hobj);
// A page is the paper's size in tenths of a millimetre: 254 pixels per inch.
inline constexpr int kPagePixelsPerInch = 254;
// The side of a page of `pixels` page pixels in PDF points, Round(pixels x
// 72 / 254): 595 for the 2100 pixels of A4's width.
int PagePoints(int pixels);
// Gives the record of a page of `width` x `height` page pixels its true
// size: a resolution of 254 pixels per inch, so that a saved page prints at
// its paper's size, and a PDF media box of that paper in points.
void DescribePaperPage(TIOParamsVals& record, int width, int height);

// "Add" beside the Pages Palette: flattens the objects into the page with
// antialiasing, appends the page to `pages` with its size described
// (DescribePaperPage), removes the objects and numbers the pages. Returns
// the new page's index. The two halves follow: the easel's, then the
// palette's.
int AddPageToPalette(TPxVectView& easel, TPxMultiView& pages);
// Flattens the easel's objects into its page with antialiasing (they stay
// on the easel).
void FlattenObjectsIntoPage(TPxVectView& easel);
// Appends `page`, flattened, to `pages` with its size described, numbers
// the pages and selects the new one, whose index is returned.
int AppendPageToPalette(const TPxBitmap& page, TPxMultiView& pages);

// A palette as the window has it, less what only shows on screen; it keeps
// one full image mapped, so its other entries wait in its store's file.
void ConfigureAlbumPalette(TPxMultiView& palette);

// Makes the album `settings` describes and writes it; returns the exit
// status (kExitDone, kExitSkipped or kExitCannotWrite). Album documents
// among the inputs (settings.fromDocuments) go to WriteDocumentPages.
int MakeAlbum(const TAlbumSettings& settings, TAlbumProgress& progress);
// The same with at most `cores` pictures made at once (at least one).
int MakeAlbum(const TAlbumSettings& settings, TAlbumProgress& progress, int cores);

// Writes the pages of the album documents `settings` names, in order, as
// one PDF document or numbered image files, as the window's Pages Palette
// writes them: each page drawn from its objects as the window flattens
// them (or its flattened page, for pages made before pages kept their
// objects), with its own paper and orientation. A document that cannot be
// read is named and skipped. Returns the exit status as MakeAlbum does.
int WriteDocumentPages(const TAlbumSettings& settings, TAlbumProgress& progress);

// Writes the thumbnail `settings` asks for (album/thumbnail.h) as a PNG
// file; an error goes to `errors` after the program's name. Returns
// kExitDone, kExitSkipped when the album cannot be read, or
// kExitCannotWrite.
int WriteThumbnail(const TThumbnailSettings& settings, const std::string& programName, FILE* errors);

}  // namespace quill
