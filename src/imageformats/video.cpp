/*
 * Decodes the frames of a video file from a TPxReadStream with FFmpeg, feeding the library through
 * custom I/O callbacks. Open probes the data with a small set of demuxers, picks the first video
 * stream that is not an attached picture, opens its decoder and estimates the number of frames.
 * ReadFrame then returns the frames in decoding order as 24-bit bitmaps, draining the decoder once
 * the file is read to the end. Every library object sits in one TState that Open replaces, and the
 * stream must outlive the reader because the I/O context keeps a pointer to it.
 */
#include "imageformats/video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "common/numbers.h"

namespace quill {

namespace {

// Demuxers of video files; a name matches when it is one of a demuxer's
// comma-separated names ("mov,mp4,m4a,3gp,3g2,mj2").
constexpr const char* kVideoDemuxers = "avi,mpeg,mpegts,asf,mov,matroska";
constexpr int kIoBufferSize = 1 << 16;

void QuietLibrary() {
  static std::once_flag once;
  // Sets FFmpeg's process-wide log level only once, even when readers open on several threads.
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

int ReadPacket(void* opaque, uint8_t* data, int size) {
  auto* stream = static_cast<TPxReadStream*>(opaque);
  const size_t got = stream->Read(data, static_cast<size_t>(size));
  // A read of zero bytes is turned into AVERROR_EOF, since the end must be signalled as an error
  // code rather than as 0.
  return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

int64_t SeekStream(void* opaque, int64_t offset, int whence) {
  auto* stream = static_cast<TPxReadStream*>(opaque);
  whence &= ~AVSEEK_FORCE;
  // A size query answers without moving the stream.
  if (whence == AVSEEK_SIZE) return stream->Size();
  int64_t target = offset;
  if (whence == SEEK_CUR) target += stream->Position();
  if (whence == SEEK_END) target += stream->Size();
  // A target outside 0 to the size is refused. With size 1000, SEEK_END at -10 gives 990.
  if (target < 0 || target > stream->Size()) return AVERROR(EINVAL);
  stream->Seek(target);
  return target;
}

}  // namespace

struct TPxVideoReader::TState {
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* scaler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* converted = nullptr;  // the last frame in 24-bit BGR
  int streamIndex = -1;
  bool flushed = false;

  // Each free call does nothing on a null member, so a partly opened state is freed the same way.
  // The I/O context goes last, and its buffer is freed through io->buffer because the library may
  // have replaced the buffer it was given.
  ~TState() {
    sws_freeContext(scaler);
    av_frame_free(&converted);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    if (io != nullptr) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }
};

TPxVideoReader::TPxVideoReader() = default;
TPxVideoReader::~TPxVideoReader() = default;

TPxVideoOpen TPxVideoReader::Open(TPxReadStream& stream) {
  QuietLibrary();
  state_ = std::make_unique<TState>();
  // The counts are reset so that a failed Open reports zero frames and no size.
  frameCount_ = width_ = height_ = 0;
  TState& s = *state_;
  stream.Seek(0);
  auto* ioBuffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (ioBuffer == nullptr) return TPxVideoOpen::NotVideo;
  s.io = avio_alloc_context(ioBuffer, kIoBufferSize, 0, &stream, ReadPacket, nullptr, SeekStream);
  if (s.io == nullptr) {
    // The buffer is freed by hand only here, before any context owns it.
    av_free(ioBuffer);
    return TPxVideoOpen::NotVideo;
  }
  s.format = avformat_alloc_context();
  if (s.format == nullptr) return TPxVideoOpen::NotVideo;
  s.format->pb = s.io;
  // With this flag, closing the input leaves the I/O context to the destructor.
  s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", kVideoDemuxers, 0);
  // These options limit probing to the listed demuxers, to the file protocol and to at most 64
  // streams.
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "max_streams", "64", 0);
  const int opened = avformat_open_input(&s.format, nullptr, nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) return TPxVideoOpen::NotVideo;  // the call freed the context
  if (avformat_find_stream_info(s.format, nullptr) < 0) return TPxVideoOpen::NotVideo;

  for (unsigned i = 0; i < s.format->nb_streams; ++i) {
    const AVStream* candidate = s.format->streams[i];
    if (candidate->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        (candidate->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
      s.streamIndex = static_cast<int>(i);
      break;
    }
  }
  if (s.streamIndex < 0) return TPxVideoOpen::NotVideo;
  const AVStream* video = s.format->streams[s.streamIndex];
  const AVCodec* decoder = avcodec_find_decoder(video->codecpar->codec_id);
  if (decoder == nullptr) return TPxVideoOpen::NotVideo;
  s.codec = avcodec_alloc_context3(decoder);
  if (s.codec == nullptr || avcodec_parameters_to_context(s.codec, video->codecpar) < 0)
    return TPxVideoOpen::NotVideo;
  s.codec->thread_count = 1;
  // The decoder's pixel limit follows MaxImagePixels, clipped to what an int holds.
  s.codec->max_pixels = static_cast<int64_t>(std::min<uint64_t>(MaxImagePixels(), std::numeric_limits<int>::max()));
  if (avcodec_open2(s.codec, decoder, nullptr) < 0) return TPxVideoOpen::NotVideo;
  s.packet = av_packet_alloc();
  s.frame = av_frame_alloc();
  if (s.packet == nullptr || s.frame == nullptr) return TPxVideoOpen::NotVideo;
  // These sizes come from the container. ReadFrame works from each decoded frame's own size
  // instead.
  width_ = video->codecpar->width;
  height_ = video->codecpar->height;

  // The duration: the stream's own, else the file's.
  double seconds = 0;
  // The stream's duration is in its own time base: 90000 ticks at 1/90000 is 1 s. The file's
  // duration is in AV_TIME_BASE units.
  if (video->duration != AV_NOPTS_VALUE && video->duration > 0)
    seconds = static_cast<double>(video->duration) * av_q2d(video->time_base);
  else if (s.format->duration != AV_NOPTS_VALUE && s.format->duration > 0)
    seconds = static_cast<double>(s.format->duration) / AV_TIME_BASE;
  if (!(seconds > 0)) return TPxVideoOpen::NoDuration;
  double frames = static_cast<double>(video->nb_frames);
  if (!(frames > 0)) {
    AVRational rate = video->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = video->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) return TPxVideoOpen::NoDuration;
    // With no frame count, it is estimated from the rate. For example, 10 s at 30000/1001 is
    // 299.7, which rounds to 300.
    frames = Round(seconds * av_q2d(rate));
  }
  if (!(frames >= 1)) return TPxVideoOpen::NoDuration;
  // The estimate is capped at the largest int.
  frameCount_ = static_cast<int>(std::min<double>(frames, std::numeric_limits<int>::max()));
  return TPxVideoOpen::Ready;
}

bool TPxVideoReader::ReadFrame(TPxBitmap& bitmap) {
  if (!state_ || state_->frame == nullptr) return false;
  TState& s = *state_;
  for (;;) {
    const int received = avcodec_receive_frame(s.codec, s.frame);
    if (received == 0) break;
    // AVERROR_EOF arrives here once the flushed decoder is empty, so reading ends at the top of
    // the loop.
    if (received != AVERROR(EAGAIN)) return false;  // the end, or an error
    // The decoder wants more: the next packet of the stream, or the flush
    // once the file has none left.
    bool sent = false;
    while (!sent) {
      // After the flush, nothing more is read.
      const int read = s.flushed ? AVERROR_EOF : av_read_frame(s.format, s.packet);
      if (read < 0) {
        if (s.flushed) return false;
        s.flushed = true;
        // The first failed read, whether at the end of the file or on an error, sends the empty
        // packet that puts the decoder into draining.
        avcodec_send_packet(s.codec, nullptr);
        sent = true;
        continue;
      }
      if (s.packet->stream_index == s.streamIndex) {
        const int accepted = avcodec_send_packet(s.codec, s.packet);
        // A damaged packet is skipped; the decoder goes on with the next.
        sent = accepted == 0 || accepted == AVERROR(EAGAIN);
      }
      // Each packet is released after it is sent, since the decoder holds its own reference.
      // Packets from other streams are dropped here unsent.
      av_packet_unref(s.packet);
    }
  }
  struct TUnref {
    AVFrame* frame;
    // Releases the frame's buffers on every return below, so the next receive starts from an empty
    // frame.
    ~TUnref() { av_frame_unref(frame); }
  } unref{s.frame};
  const AVFrame& f = *s.frame;
  if (!AcceptImageSize(f.width, f.height)) return false;
  // The source and target sizes are the same, so the context only converts the pixel format. The
  // cached context is reused while the frame's size and format stay the same.
  s.scaler = sws_getCachedContext(s.scaler, f.width, f.height, static_cast<AVPixelFormat>(f.format), f.width,
                                  f.height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (s.scaler == nullptr) return false;
  // The converter writes past the end of a row in blocks of its own, so it
  // fills a padded frame of the library's; the rows are copied from there.
  if (s.converted == nullptr || s.converted->width != f.width || s.converted->height != f.height) {
    // A new padded frame is made only when the size changes.
    av_frame_free(&s.converted);
    s.converted = av_frame_alloc();
    if (s.converted == nullptr) return false;
    s.converted->format = AV_PIX_FMT_BGR24;
    s.converted->width = f.width;
    s.converted->height = f.height;
    if (av_frame_get_buffer(s.converted, 64) < 0) {
      av_frame_free(&s.converted);
      return false;
    }
  }
  // sws_scale returns the number of rows written; anything short of the full height fails the
  // frame.
  if (sws_scale(s.scaler, f.data, f.linesize, 0, f.height, s.converted->data, s.converted->linesize) != f.height)
    return false;
  if (!AllocateImage(bitmap, f.width, f.height, pxpf24RGB)) return false;
  // Only 3 × width bytes per row are copied, skipping the padding that the converted frame's
  // linesize includes.
  const size_t row = 3 * static_cast<size_t>(f.width);
  for (int y = 0; y < f.height; ++y)
    std::memcpy(bitmap.Scanline(y), s.converted->data[0] + static_cast<ptrdiff_t>(y) * s.converted->linesize[0], row);
  return true;
}

}  // namespace quill
