/*
 * Builds media fixtures: DICOM images through GDCM, short video files through FFmpeg's libraries,
 * and an 8-bit mono WAV written byte by byte. Dicom fills a GDCM image from a DicomFile (size,
 * sample format, colour model, rescale, optional palette and window), stores the samples
 * uncompressed, then re-encodes them to the asked compression before writing to a string stream.
 * WriteFilm opens a container, encodes a grey test pattern frame by frame and drains the encoder's
 * packets after each frame and once more at the end. Failures come back as empty bytes or false.
 */
#include "mediafixtures.h"

#include <gdcmImageChangeTransferSyntax.h>
#include <gdcmImageWriter.h>
#include <gdcmTrace.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <cstring>
#include <sstream>

namespace quill::fixtures {

namespace {

// DICOM values must have an even length, so an odd string gets a trailing space ("400" becomes
// "400 "). Replace overwrites any element already under the tag.
void PutString(gdcm::DataSet& dataSet, uint16_t group, uint16_t element, gdcm::VR vr, std::string value) {
  if (value.size() % 2 != 0) value += ' ';
  gdcm::DataElement item(gdcm::Tag(group, element));
  item.SetVR(vr);
  item.SetByteValue(value.data(), static_cast<uint32_t>(value.size()));
  dataSet.Replace(item);
}

// Any name not listed, "" included, gives explicit VR little endian, which is uncompressed.
gdcm::TransferSyntax::TSType SyntaxOf(const std::string& compression) {
  if (compression == "rle") return gdcm::TransferSyntax::RLELossless;
  if (compression == "jpeg-lossless") return gdcm::TransferSyntax::JPEGLosslessProcess14_1;
  if (compression == "jpeg2000-lossless") return gdcm::TransferSyntax::JPEG2000Lossless;
  if (compression == "jpeg-baseline") return gdcm::TransferSyntax::JPEGBaselineProcess1;
  return gdcm::TransferSyntax::ExplicitVRLittleEndian;
}

}  // namespace

Bytes Dicom(const DicomFile& dicom) {
  gdcm::Trace::SetWarning(false);
  gdcm::ImageWriter writer;
  gdcm::Image& image = writer.GetImage();
  // One frame makes a 2-D image; more frames add a third dimension holding the frame count.
  image.SetNumberOfDimensions(dicom.frames > 1 ? 3 : 2);
  image.SetDimension(0, static_cast<unsigned>(dicom.width));
  image.SetDimension(1, static_cast<unsigned>(dicom.height));
  if (dicom.frames > 1) image.SetDimension(2, static_cast<unsigned>(dicom.frames));
  // Bits stored equal bits allocated, with the high bit one below (16 gives high bit 15); the last
  // argument is 1 for signed samples.
  gdcm::PixelFormat format(static_cast<unsigned short>(dicom.samples), static_cast<unsigned short>(dicom.bitsAllocated),
                           static_cast<unsigned short>(dicom.bitsAllocated),
                           static_cast<unsigned short>(dicom.bitsAllocated - 1), dicom.isSigned ? 1 : 0);
  image.SetPixelFormat(format);
  image.SetPhotometricInterpretation(gdcm::PhotometricInterpretation::GetPIType(dicom.photometric.c_str()));
  // Planar configuration is set only for three samples: 0 interleaves them per pixel, 1 stores
  // them in planes.
  if (dicom.samples == 3) image.SetPlanarConfiguration(dicom.planar ? 1 : 0);
  image.SetSlope(dicom.slope);
  image.SetIntercept(dicom.intercept);
  if (dicom.photometric == "PALETTE COLOR") {
    // Index i shows (i, 255 - i, 2i mod 256).
    gdcm::LookupTable& lut = image.GetLUT();
    // Each of the three tables has 256 eight-bit entries starting at index 0; index 200, for
    // example, shows (200, 55, 144).
    lut.Allocate(8);
    std::vector<uint8_t> red(256), green(256), blue(256);
    for (int i = 0; i < 256; ++i) {
      red[i] = static_cast<uint8_t>(i);
      green[i] = static_cast<uint8_t>(255 - i);
      blue[i] = static_cast<uint8_t>((2 * i) % 256);
    }
    lut.InitializeLUT(gdcm::LookupTable::RED, 256, 0, 8);
    lut.InitializeLUT(gdcm::LookupTable::GREEN, 256, 0, 8);
    lut.InitializeLUT(gdcm::LookupTable::BLUE, 256, 0, 8);
    lut.SetLUT(gdcm::LookupTable::RED, red.data(), 256);
    lut.SetLUT(gdcm::LookupTable::GREEN, green.data(), 256);
    lut.SetLUT(gdcm::LookupTable::BLUE, blue.data(), 256);
  }

  // Each entry of samplesData becomes bitsAllocated / 8 bytes, so 4 samples at 16 bits fill 8
  // bytes; 16-bit words are copied in the machine's byte order.
  std::vector<char> pixels(dicom.samplesData.size() * static_cast<size_t>(dicom.bitsAllocated / 8));
  for (size_t i = 0; i < dicom.samplesData.size(); ++i) {
    if (dicom.bitsAllocated == 8) {
      pixels[i] = static_cast<char>(dicom.samplesData[i]);
    } else {
      const auto word = static_cast<uint16_t>(dicom.samplesData[i]);
      std::memcpy(&pixels[2 * i], &word, 2);
    }
  }
  gdcm::DataElement pixelData(gdcm::Tag(0x7fe0, 0x0010));
  pixelData.SetByteValue(pixels.data(), static_cast<uint32_t>(pixels.size()));
  image.SetDataElement(pixelData);
  // Pixels are always stored uncompressed here; any compression is applied later by
  // ImageChangeTransferSyntax.
  image.SetTransferSyntax(gdcm::TransferSyntax::ExplicitVRLittleEndian);

  gdcm::DataSet& dataSet = writer.GetFile().GetDataSet();
  // Modality is set to "OT".
  PutString(dataSet, 0x0008, 0x0060, gdcm::VR::CS, "OT");
  if (!dicom.window.empty()) {
    // The window is "center\width": "40\400" gives center "40" and width "400 ". With no
    // backslash, find gives npos, npos + 1 wraps to 0, and both elements get the whole string.
    const size_t split = dicom.window.find('\\');
    PutString(dataSet, 0x0028, 0x1050, gdcm::VR::DS, dicom.window.substr(0, split));
    PutString(dataSet, 0x0028, 0x1051, gdcm::VR::DS, dicom.window.substr(split + 1));
  }

  if (!dicom.compression.empty()) {
    gdcm::ImageChangeTransferSyntax change;
    change.SetTransferSyntax(SyntaxOf(dicom.compression));
    change.SetInput(image);
    // A failed conversion gives empty bytes.
    if (!change.Change()) return {};
    writer.SetImage(change.GetOutput());
  }
  std::ostringstream out;
  writer.SetStream(out);
  if (!writer.Write()) return {};
  const std::string text = out.str();
  return Bytes(text.begin(), text.end());
}

// The container name picks the format. "avi" is encoded as MPEG-4 and any other container as
// MPEG-1 video, at 25 frames a second with a key frame every 4 frames and no B-frames.
bool WriteFilm(const std::string& path, const std::string& container, int width, int height, int frames) {
  av_log_set_level(AV_LOG_QUIET);
  AVFormatContext* output = nullptr;
  if (avformat_alloc_output_context2(&output, nullptr, container.c_str(), path.c_str()) < 0) return false;
  const AVCodec* encoder =
      avcodec_find_encoder(container == "avi" ? AV_CODEC_ID_MPEG4 : AV_CODEC_ID_MPEG1VIDEO);
  AVStream* stream = encoder ? avformat_new_stream(output, nullptr) : nullptr;
  AVCodecContext* codec = encoder ? avcodec_alloc_context3(encoder) : nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  bool ok = stream && codec && frame && packet;
  if (ok) {
    codec->width = width;
    codec->height = height;
    codec->time_base = AVRational{1, 25};
    codec->framerate = AVRational{25, 1};
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->gop_size = 4;
    codec->max_b_frames = 0;
    // Containers that keep codec headers globally need the encoder to put them in its extradata
    // instead of in the stream.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = avcodec_open2(codec, encoder, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
    stream->time_base = codec->time_base;
  }
  // Short-circuiting means the file is opened and the header written only if the codec setup
  // succeeded.
  ok = ok && avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(output, nullptr) >= 0;
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = width;
  frame->height = height;
  ok = ok && av_frame_get_buffer(frame, 0) >= 0;
  // Pulls every packet that is ready and rescales its timestamps from the codec's 1/25 to the
  // stream's time base, which the muxer may change in write_header. Any write failure clears ok.
  const auto drain = [&] {
    while (avcodec_receive_packet(codec, packet) == 0) {
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(output, packet) < 0) ok = false;
    }
  };
  // Frame j has luma 20 + 20j, with a pattern in the left quarter: (x 2, y 3, j 1) gives 74 + 33 +
  // 53 = 160. Chroma 128 keeps it grey.
  for (int j = 0; ok && j < frames; ++j) {
    // The encoder may still hold the previous frame's buffer, so a writable one is asked for
    // before drawing.
    ok = av_frame_make_writable(frame) >= 0;
    for (int y = 0; ok && y < height; ++y) {
      uint8_t* row = frame->data[0] + y * frame->linesize[0];
      std::memset(row, 20 + 20 * j, width);
      for (int x = 0; x < width / 4; ++x) row[x] = static_cast<uint8_t>(x * 37 + y * 11 + j * 53);
    }
    for (int p = 1; ok && p <= 2; ++p)
      for (int y = 0; y < height / 2; ++y) std::memset(frame->data[p] + y * frame->linesize[p], 128, width / 2);
    // pts counts in the codec's 1/25 time base, so frame j sits at j/25 s.
    frame->pts = j;
    ok = ok && avcodec_send_frame(codec, frame) >= 0;
    drain();
  }
  if (ok) {
    // A null frame flushes the encoder; draining then collects the last packets before the
    // trailer.
    avcodec_send_frame(codec, nullptr);
    drain();
    ok = av_write_trailer(output) >= 0;
  }
  // Cleanup runs on every path; the file is closed only if it was opened.
  if (output && output->pb) avio_closep(&output->pb);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&codec);
  avformat_free_context(output);
  return ok;
}

// Writes a 44-byte header, then 8 kHz mono 8-bit unsigned PCM. The RIFF size is 36 plus the data,
// so 100 samples give 136.
Bytes Wav(int samples) {
  Bytes out;
  const auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const auto put16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  const auto tag = [&](const char* text) { out.insert(out.end(), text, text + 4); };
  tag("RIFF");
  put32(36 + static_cast<uint32_t>(samples));
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);     // PCM
  put16(1);     // mono
  put32(8000);  // samples per second
  put32(8000);  // bytes per second
  put16(1);     // block align
  put16(8);     // bits per sample
  tag("data");
  put32(static_cast<uint32_t>(samples));
  // A square wave: samples 0–9 are 68 and samples 10–19 are 188, giving a period of 20 samples, or
  // 400 Hz.
  for (int i = 0; i < samples; ++i) out.push_back(static_cast<uint8_t>(128 + ((i / 10) % 2 ? 60 : -60)));
  return out;
}

}  // namespace quill::fixtures
