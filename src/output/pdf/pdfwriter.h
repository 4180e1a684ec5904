#pragma once
// Writing every page of a page source as one PDF document.
#include <functional>
#include <memory>
#include <string>

#include "common/pxioparams.h"
#include "output/pdf/pdfcollector.h"
#include "output/pdf/pdfpagesource.h"
#include "output/pdf/pdfstream.h"

namespace quill {

// The hooks of a run; each is called only when set.
struct TPdfWriteEvents {
  // After each page with Trunc(i x (100 / count)), i counted from 0.
  std::function<void(int percent)> OnProgress;
  // Asked after each page (after OnProgress): true ends the run there, and
  // the pages added so far are written as a complete document.
  std::function<bool()> Aborting;
  // At the end of a run that did not fail, also when there was no page.
  std::function<void()> OnFinishWork;
};

// Writes all pages of `source`, in order, as one document onto `stream`
// from its current position. A source without pages writes nothing.
void WritePdfStream(const TPdfPageSource& source, TPdfOutStream& stream,
                    const TPdfWriteEvents& events = {});

// Writes the document into the file `fileName` (UTF-8), replacing any file of
// that name; a source without pages leaves an empty file. The document goes
// to a temporary file beside the target, renamed over it once complete: on
// any error the target is left as it was and no partial file remains. Errors
// read: Cannot create file "<fileName>". <reason>
void WritePdfFile(const TPdfPageSource& source, const std::string& fileName,
                  const TPdfWriteEvents& events = {});

// WritePdfFile for a run that may be called off: when Aborting answers true
// the run ends there and writes nothing at all, leaving the file as it was
// (absent, or the earlier document whole), and false is returned. True when
// the document was written.
bool WritePdfFileUnlessAborted(const TPdfPageSource& source, const std::string& fileName,
                               const TPdfWriteEvents& events);

// Writes the document `pdf` holds, its pages added already (by AddPdfPage),
// into the file `fileName` as WritePdfFile does, the Info dictionary's
// strings from `firstParams`.
void WritePdfFile(std::unique_ptr<TPxPDFPageCollector> pdf, const std::string& fileName,
                  const TIOParamsVals& firstParams);

}  // namespace quill
