#pragma once
// Video files through FFmpeg: the frames of the first video stream, decoded
// one after the other into 24-bit bitmaps.
//
// Only the container formats of video files are opened (AVI, MPEG program
// and transport streams, ASF/WMV, QuickTime/MP4, Matroska/WebM): the library
// would otherwise read a text file as subtitles or frames, or follow the
// addresses of a playlist. The bytes come from a TPxReadStream, and anything
// the demuxer might open beside it is limited to local files.
#include <cstdint>
#include <memory>

#include "imageformats/decoding.h"

namespace quill {

enum class TPxVideoOpen {
  NotVideo,    // not a video file the library can open, or no video stream
  NoDuration,  // a video stream, but neither a duration nor a frame count
  Ready,
};

class TPxVideoReader {
 public:
  TPxVideoReader();
  ~TPxVideoReader();
  TPxVideoReader(const TPxVideoReader&) = delete;
  TPxVideoReader& operator=(const TPxVideoReader&) = delete;

  // Opens the first video stream of `stream`, which must outlive the reader.
  TPxVideoOpen Open(TPxReadStream& stream);

  // Frames the file holds: its frame count, else its duration times its
  // frame rate. At least 1 once Open gave Ready.
  int FrameCount() const { return frameCount_; }
  // The size of the stream's frames as the file declares it.
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Decodes the next frame, in presentation order, into a 24-bit bitmap.
  // False at the end of the stream, on damaged data, or for a frame whose
  // size AcceptImageSize refuses.
  bool ReadFrame(TPxBitmap& bitmap);

 private:
  struct TState;
  std::unique_ptr<TState> state_;
  int frameCount_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace quill
