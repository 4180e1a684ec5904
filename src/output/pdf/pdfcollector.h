#pragma once
// TPxPDFPageCollector: a PDF document under construction, and the three
// operations that build and write it.
//
//   BeginPdf   registers the catalog (object 1) and the shared resources
//              (object 2: /ProcSet [/PDF /ImageB ] and an /XObject
//              dictionary that names every page image lm1, lm2, ...).
//   AddPdfPage registers page k's image stream (3k), content stream (3k + 1)
//              and page dictionary (3k + 2).
//   EndPdf     registers the page tree (3n + 3) and the Info dictionary
//              (3n + 4), writes the whole document and frees it.
//
// Memory holds a few pages at a time whatever the number of pages: the
// document is only written by EndPdf, once the number of pages (which the
// catalog and the resources written first depend on) is known, and page
// images are not kept meanwhile. An uncompressed page keeps only its size
// and is copied from the page source, into the one work bitmap, when its
// stream is written (also earlier, for its size, when the source cannot tell
// the size without a copy); a JPEG or LZW page is coded once (on any thread:
// CodePdfImage) and its coded bytes wait in a temporary file that vanishes
// with the collector.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "common/pxbitmap.h"
#include "common/pxioparams.h"
#include "output/pdf/pdfobjects.h"
#include "output/pdf/pdfpagesource.h"
#include "output/pdf/pdfstream.h"
#include "system/tempfile.h"

namespace quill {

class TPxPDFPageCollector {
 public:
  // Pages come from `source`; `work` is the bitmap every page is copied
  // into. Both must outlive the collector.
  TPxPDFPageCollector(const TPdfPageSource& source, TPxBitmap& work);
  ~TPxPDFPageCollector();
  TPxPDFPageCollector(const TPxPDFPageCollector&) = delete;
  TPxPDFPageCollector& operator=(const TPxPDFPageCollector&) = delete;

  // Appends `object` to the object list, which owns it, and numbers it by
  // the list's new length.
  template <typename T>
  T& Register(std::unique_ptr<T> object) {
    T& result = *object;
    objects_.push_back(std::move(object));
    result.SetObjectNumber(static_cast<int32_t>(objects_.size()));
    return result;
  }

  const std::vector<std::unique_ptr<TPxPDFObject>>& Objects() const { return objects_; }
  const std::vector<TPxPDFDictionaryObject*>& Pages() const { return pages_; }
  const std::vector<TPxPDFStreamObject*>& Images() const { return images_; }
  const std::vector<TPxPDFStreamObject*>& Contents() const { return contents_; }
  TPxPDFDictionaryObject* Catalog() const { return catalog_; }
  TPxPDFDictionaryObject* Resources() const { return resources_; }
  // A page's registered image stream, content stream and dictionary join
  // the document's lists.
  void AddImage(TPxPDFStreamObject& image) { images_.push_back(&image); }
  void AddContent(TPxPDFStreamObject& content) { contents_.push_back(&content); }
  void AddPage(TPxPDFDictionaryObject& page) { pages_.push_back(&page); }

  const TPdfPageSource& Source() const { return source_; }
  TPxBitmap& Work() { return work_; }

  // Appends coded page data to the temporary file; returns where it begins.
  uint64_t Spool(std::span<const uint8_t> data);
  // Reads spooled data back.
  void ReadSpool(uint64_t position, void* data, size_t count) const;

 private:
  friend std::unique_ptr<TPxPDFPageCollector> BeginPdf(const TPdfPageSource&, TPxBitmap&);

  const TPdfPageSource& source_;
  TPxBitmap& work_;
  std::vector<std::unique_ptr<TPxPDFObject>> objects_;
  std::vector<TPxPDFDictionaryObject*> pages_;
  std::vector<TPxPDFStreamObject*> images_;
  std::vector<TPxPDFStreamObject*> contents_;
  TPxPDFDictionaryObject* catalog_ = nullptr;
  TPxPDFDictionaryObject* resources_ = nullptr;
  std::optional<platform::TemporaryFile> spool_;
  uint64_t spoolSize_ = 0;
};

// Creates the collector with the catalog and the shared resources.
std::unique_ptr<TPxPDFPageCollector> BeginPdf(const TPdfPageSource& source, TPxBitmap& work);

// Adds page `index` of the collector's source with the settings of
// `params`: its image fitted into the top-left corner of a
// PdfMediaWidth x PdfMediaHeight page, coded as PdfImageCompression says.
// Throws EInOutError for an empty page or a page size that is not positive.
void AddPdfPage(TPxPDFPageCollector& pdf, int index, const TIOParamsVals& params);

// A page image coded as JPEG or LZW, not yet in a document.
struct TCodedPdfImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Data;
};

// Whether the record's pages are stored coded (JPEG or LZW) rather than as
// raw pixels.
bool IsCodedPdfImage(const TIOParamsVals& params);

// Codes `page` (24-bit colour) as the record says, the same bytes AddPdfPage
// writes; any thread may code pages at once. An empty page gives an empty
// image.
TCodedPdfImage CodePdfImage(const TPxBitmap& page, const TIOParamsVals& params);

// AddPdfPage for a page whose image is coded already (IsCodedPdfImage).
void AddPdfPage(TPxPDFPageCollector& pdf, int index, const TIOParamsVals& params, TCodedPdfImage image);

// Completes the document with the page tree and the Info dictionary (its
// strings from `firstParams`, plus /CreationDate in local time), writes it
// onto `stream` from its current position and frees it.
void EndPdf(std::unique_ptr<TPxPDFPageCollector> pdf, TPdfOutStream& stream,
            const TIOParamsVals& firstParams);

// The fit of a W x H image on a page of the given size: the drawn size,
// each side at least 1. The scale is the smaller of the two quotients
// (doubles); each side is the scale times the pixel count, formed in
// extended precision and truncated.
struct TPdfFit {
  int64_t Width;
  int64_t Height;
};
TPdfFit PdfFitImage(int width, int height, int mediaWidth, int mediaHeight);

}  // namespace quill
