#pragma once
// The probes of the content test, one per signature. Each looks at the
// stream from its start and leaves its position where it found it.
#include "imageformats/readstream.h"

namespace quill {

bool ProbeJfifText(TPxReadStream& s);
bool ProbeGif(TPxReadStream& s);
bool ProbePcxText(TPxReadStream& s);
bool ProbeBmp(TPxReadStream& s);
bool ProbePcxHeader(TPxReadStream& s);
bool ProbeTiffText(TPxReadStream& s);
bool ProbeHdPhoto(TPxReadStream& s);
bool ProbeTiff(TPxReadStream& s);        // a TIFF that is not camera raw
bool ProbeTiffAny(TPxReadStream& s);     // any readable TIFF header
bool ProbePng(TPxReadStream& s);
bool ProbeDicom(TPxReadStream& s);
bool ProbeIcon(TPxReadStream& s);
bool ProbeCursor(TPxReadStream& s);
bool ProbeTarga(TPxReadStream& s);
bool ProbePnm(TPxReadStream& s);
bool ProbeJp2(TPxReadStream& s);
bool ProbeJ2k(TPxReadStream& s);
bool ProbeAvi(TPxReadStream& s);
bool ProbeDcx(TPxReadStream& s);
bool ProbeWmf(TPxReadStream& s);
bool ProbeEmf(TPxReadStream& s);
bool ProbePsd(TPxReadStream& s);
bool ProbeVectorObjects(TPxReadStream& s);
// Photographs as phones, cameras and the web make them today.
bool ProbeHeic(TPxReadStream& s);   // ISO base media file of a HEIF brand
bool ProbeAvif(TPxReadStream& s);   // ISO base media file of an AVIF brand
bool ProbeWebp(TPxReadStream& s);   // "RIFF", size, "WEBP"
bool ProbeJxl(TPxReadStream& s);    // JPEG XL code stream or container

bool ProbeJpeg(TPxReadStream& s);
bool ProbeCameraRaw(TPxReadStream& s);

}  // namespace quill
