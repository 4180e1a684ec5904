/*
 * Tests the image format registry: the table of format rows, lookup by extension, the content
 * probes run on a stream, and detection of a file from both its name and its bytes. The probe
 * tests build small headers by hand. Each case checks the detected code and checks that the
 * stream's position is put back afterwards. Probe order matters, because an earlier probe claims
 * bytes that a later JPEG marker scan would also accept. The file tests write fixtures to a
 * scratch folder and show that content decides the format, except where a camera raw extension or
 * DNG content gives ioRAW.
 */
#include "imageformats/registry.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imagefixtures.h"
#include "insertfixture.h"
#include "imageformats/probes.h"

namespace quill {
namespace {

using fixtures::Bytes;

TEST(FileFormats, RowsInSearchOrderWithTheirFlags) {
  // The expected codes are not in numeric order (21 follows 5, 28 follows 8, 16 follows 12). The
  // comparison therefore fixes the registry's search order, not just which rows exist.
  const std::vector<int32_t> order = {1,  2,  3,  4,  5,  21, 6,  7,  8,  28, 9,  10, 11, 12, 16,
                                      13, 14, 17, 18, 19, 20, 24, 25, 26, 27, 29, 30, 31, 32, 33};
  std::vector<int32_t> codes;
  for (const TPxFileFormatInfo& row : FileFormats()) codes.push_back(row.FileType);
  EXPECT_EQ(codes, order);
  const TPxFileFormatInfo* pcx = FileFormatInfo(ioPXM);
  ASSERT_NE(pcx, nullptr);
  EXPECT_STREQ(pcx->Description, "Portable Pixmap, GrayMap, BitMap");
  // Several extensions share one row, separated by semicolons.
  EXPECT_STREQ(pcx->Extensions, "PXM;PPM;PGM;PBM");
  EXPECT_FALSE(FileFormatInfo(ioCUR)->WriteAble);
  EXPECT_FALSE(FileFormatInfo(ioPDF)->ReadAble);
  EXPECT_TRUE(FileFormatInfo(ioPDF)->WriteAble);
  // Some codes have no row even though a probe can return them; ioAVI is returned for the RIFF
  // case below.
  EXPECT_EQ(FileFormatInfo(ioAVI), nullptr);
  const TPxFileFormatInfo* hdPhoto = FileFormatInfo(ioHDP);
  ASSERT_NE(hdPhoto, nullptr);
  EXPECT_STREQ(hdPhoto->Description, "Microsoft HD Photo");
  EXPECT_TRUE(hdPhoto->ReadAble && hdPhoto->WriteAble);
}

TEST(FileFormats, LookedUpByExtensionWithoutDotOrCase) {
  // A leading dot and letter case are ignored. Unknown text, an empty string and a lone dot find
  // no row.
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"jpg", ioJPEG}, {".JPE", ioJPEG}, {"Tiff", ioTIFF}, {"g3n", ioTIFF}, {"rle", ioBMP},   {"cr2", ioRAW},
      {"SR2", ioRAW},  {"pix", ioTGA},   {"pbm", ioPXM},   {"j2c", ioJ2K},  {"dcx", ioDCX},   {"v2", ioDICOM},
      {"eps", ioPS},   {"all", ioALL},   {"wbmp", ioWBMP}, {"xyz", 0},      {"", 0},          {".", 0},
      {"WDP", ioHDP},  {".hdp", ioHDP},
  };
  for (const auto& [ext, code] : cases) {
    const TPxFileFormatInfo* row = FileFormatByExtension(ext);
    // A missing row is counted as code 0 so that it can be compared with the table.
    EXPECT_EQ(row ? row->FileType : 0, code) << ext;
  }
  // Only the last path component is searched, so the dot in "a.b" never yields an extension. The
  // result has no dot.
  EXPECT_EQ(ExtractFileExt("/a.b/photo.JPG"), "JPG");
  EXPECT_EQ(ExtractFileExt("/a.b/photo"), "");
}

// Pads with zeros up to size and never truncates. Text("BM", 15) gives "BM" followed by 13 zero
// bytes.
Bytes Padded(Bytes b, size_t size) {
  b.resize(std::max(b.size(), size), 0);
  return b;
}
Bytes Text(const std::string& s, size_t size) { return Padded(Bytes(s.begin(), s.end()), size); }

// A little-endian TIFF header and first directory with the given tags
// (type SHORT, count 1, value).
Bytes TiffWithTags(const std::vector<std::pair<uint16_t, uint16_t>>& tags, uint16_t type = 3) {
  // Little-endian byte order mark, the value 42, then the first directory at offset 8.
  Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0};
  // The tag count is stored as two little-endian bytes whose high byte is always 0.
  b.push_back(static_cast<uint8_t>(tags.size())), b.push_back(0);
  for (auto [tag, value] : tags) {
    // Each 12-byte entry holds the tag, the type, a count of 1, and the value in the first two
    // bytes of the value field.
    const uint8_t entry[12] = {uint8_t(tag), uint8_t(tag >> 8), uint8_t(type), 0, 1, 0, 0, 0, uint8_t(value), uint8_t(value >> 8), 0, 0};
    b.insert(b.end(), entry, entry + 12);
  }
  // Five tags take 10 + 5 × 12 = 70 bytes, which is already past 64, so no padding is added.
  return Padded(b, 64);
}

TEST(ContentTest, EachProbeInOrder) {
  Bytes icon = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 22, 0, 0, 0};
  icon = Padded(icon, 64);
  Bytes cursor = icon;
  cursor[2] = 2;
  Bytes badIcon = icon;
  badIcon[18] = 10;  // data offset inside the directory
  Bytes targa(18, 0);
  // Image type 2, with width 4, height 4 and depth 24 at header offsets 12, 14 and 16.
  targa[2] = 2, targa[12] = 4, targa[14] = 4, targa[16] = 24;
  // A 128-byte preamble followed by "DICM".
  Bytes dicom = Padded({}, 128);
  dicom.insert(dicom.end(), {'D', 'I', 'C', 'M', 0, 0});
  // Markers at 149 and at 150 mark the edge of the JPEG scan: the first is found, the second is
  // not.
  Bytes jpegLate = Padded({}, 149);
  jpegLate.insert(jpegLate.end(), {0xFF, 0xD8, 0xFF, 0xE0});
  Bytes jpegTooLate = Padded({}, 150);
  jpegTooLate.insert(jpegTooLate.end(), {0xFF, 0xD8, 0xFF, 0xE0});
  Bytes dcx = {0xB1, 0x68, 0xDE, 0x3A, 12, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
  Bytes dcxBad = dcx;
  // The offset of 200 points past the end of the 16-byte buffer.
  dcxBad[4] = 200;
  Bytes wmf = {0xD7, 0xCD, 0xC6, 0x9A};
  wmf = Padded(wmf, 22);
  wmf.insert(wmf.end(), {1, 0, 9, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Bytes emf = Padded({1, 0, 0, 0}, 40);
  emf.insert(emf.end(), {' ', 'E', 'M', 'F'});
  Bytes psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 4, 0, 8, 0, 3};
  Bytes pcxHeader = Padded({10, 5, 1, 8}, 129);
  Bytes jp2 = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A, 0, 0};
  Bytes j2k = {0xFF, 0x4F, 0xFF, 0x51, 0, 0};
  Bytes riff = Text(std::string("RIFF\x10\0\0\0AVI LIST", 16), 20);
  Bytes hdPhoto = TiffWithTags({{48256, 1}, {48257, 1}, {48129, 1}, {48320, 1}, {48321, 1}});
  // Overwriting bytes 2 and 3 means the header no longer carries 42, so only the HD Photo probe
  // can accept it.
  hdPhoto[2] = 0xBC, hdPhoto[3] = 0x01;

  // Code 0 means no probe claims the bytes. The "too short" pairs fix minimum lengths: 13 bytes
  // for JFIF, 14 for GIF and 15 for BM.
  const std::vector<std::tuple<std::string, Bytes, int32_t>> cases = {
      {"JFIF text", Text(std::string("JFIF\0", 5), 13), ioJPEG},
      {"JFIF text too short", Text(std::string("JFIF\0", 5), 12), 0},
      {"GIF", Text("GIF89a", 14), ioGIF},
      {"GIF too short", Text("GIF89a", 13), 0},
      {"PCX2 text", Text(std::string("PCX2\0", 5), 13), ioPCX},
      {"PCX text", Text(std::string("PCX\0", 4), 5), ioPCX},
      {"BM", Text("BM", 15), ioBMP},
      {"BM too short", Text("BM", 14), 0},
      {"PCX header", pcxHeader, ioPCX},
      {"PCX header version 6", [&] { Bytes b = pcxHeader; b[1] = 6; return b; }(), 0},
      {"TIFF text", Text(std::string("TIFF\0", 5), 13), ioTIFF},
      {"HD Photo", hdPhoto, ioHDP},
      {"TIFF", TiffWithTags({{256, 4}, {257, 4}}), ioTIFF},
      {"TIFF without height", TiffWithTags({{256, 4}}), 0},
      {"TIFF of CFA samples", TiffWithTags({{256, 4}, {257, 4}, {262, 32803}}), 0},
      {"TIFF of linear raw", TiffWithTags({{256, 4}, {257, 4}, {262, 34892}}), 0},
      {"TIFF with DNG version", [] { Bytes b = TiffWithTags({{256, 4}, {257, 4}, {50706, 1}}, 3); b[10 + 24 + 2] = 1; b[10 + 24 + 4] = 4; return b; }(), 0},
      {"TIFF small with 330 and 37398", TiffWithTags({{256, 150}, {257, 100}, {330, 1}, {37398, 1}}), 0},
      {"TIFF large with 330 and 37398", TiffWithTags({{256, 250}, {257, 100}, {330, 1}, {37398, 1}}), ioTIFF},
      {"PNG", Text("\x89PNG\r\n\x1a\n", 9), ioPNG},
      {"DICOM", dicom, ioDICOM},
      {"icon", icon, ioICO},
      {"cursor", cursor, ioCUR},
      {"icon with offset inside directory", badIcon, 0},
      {"Targa", targa, ioTGA},
      {"Targa of depth 7", [&] { Bytes b = targa; b[16] = 7; return b; }(), 0},
      {"portable pixmap with comment", Text("P6 # made by hand\n 12 7 255\n", 40), ioPXM},
      {"portable pixmap of width 0", Text("P6 0 7 255\n", 40), 0},
      {"P7", Text("P7 3 3 255\n", 40), 0},
      {"JP2", jp2, ioJP2},
      {"J2K", j2k, ioJ2K},
      {"AVI", riff, ioAVI},
      {"DCX", dcx, ioDCX},
      {"DCX with offset past the end", dcxBad, 0},
      {"placeable metafile", wmf, ioWMF},
      {"enhanced metafile", emf, ioEMF},
      {"Photoshop", psd, ioPSD},
      {"Photoshop of 25 channels", [&] { Bytes b = psd; b[13] = 25; return b; }(), 0},
      {"vector objects", Text("PXV1", 16), ioIEV},
      {"JPEG marker at offset 149", jpegLate, ioJPEG},
      {"JPEG marker at offset 150", jpegTooLate, 0},
      {"nothing", Text("hello, world", 64), 0},
      {"empty", Bytes{}, 0},
  };
  for (const auto& [name, bytes, code] : cases) {
    TPxReadStream stream(bytes);
    // Starting from mid-stream shows that the probes read from the start. For the 64-byte
    // "nothing" case the position is 32 before the call and must be 32 again after it.
    stream.Seek(static_cast<int64_t>(bytes.size() / 2));
    EXPECT_EQ(FindStreamFormat(stream), code) << name;
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(bytes.size() / 2)) << name;
  }
}

TEST(ContentTest, EarlierProbesWin) {
  // "BM" that also carries a JPEG marker is a bitmap; a GIF that carries one
  // is a GIF.
  Bytes bm = Text("BM", 20);
  // These marker bytes fall inside the range the JPEG scan searches, so only probe order decides
  // the result.
  bm[10] = 0xFF, bm[11] = 0xD8, bm[12] = 0xFF;
  TPxReadStream s1(bm);
  EXPECT_EQ(FindStreamFormat(s1), ioBMP);
  // A real GIF with the three marker bytes inside its first 150 (in its
  // palette, where the JPEG scan would find them).
  Bytes gif = fixtures::Gif(4, 4, 0, {{0, 0, 4, 4, 1, 0, 3}});
  const size_t palette = 13;  // after the 13-byte screen descriptor
  // Offsets 22 to 24 lie inside the colour table.
  gif[palette + 9] = 0xFF, gif[palette + 10] = 0xD8, gif[palette + 11] = 0xFF;
  TPxReadStream s2(gif);
  EXPECT_EQ(FindStreamFormat(s2), ioGIF);
  // The JPEG scan alone does find them there.
  TPxReadStream s3(gif);
  // The scan on its own accepts the GIF, so the ioGIF result above comes from the GIF probe
  // running first.
  EXPECT_TRUE(ProbeJpeg(s3));
  const Bytes jpeg = fixtures::Jpeg(8, 8, fixtures::Pattern);
  TPxReadStream s4(jpeg);
  EXPECT_EQ(FindStreamFormat(s4), ioJPEG);
}

class FileTest : public ::testing::Test {
 protected:
  // Returns the written file's path, which is passed straight to FindFileFormat.
  std::string Write(const std::string& name, const Bytes& bytes) { return folder_.Write(name, bytes); }
  fixtures::ScratchFolder folder_{"formats"};
};

TEST_F(FileTest, ContentWinsOverTheExtensionExceptForCameraRaw) {
  EXPECT_EQ(FindFileFormat(Write("photo.png", fixtures::Jpeg(8, 8, fixtures::Pattern))), ioJPEG);
  // The same TIFF bytes give ioRAW under .cr2 but ioTIFF under .tif.
  EXPECT_EQ(FindFileFormat(Write("plain.cr2", fixtures::Tiff(8, 8, 1))), ioRAW);
  EXPECT_EQ(FindFileFormat(Write("plain.tif", fixtures::Tiff(8, 8, 1))), ioTIFF);
  EXPECT_EQ(FindFileFormat(Write("raw.tif", fixtures::Dng(32, 32))), ioRAW);
  // Unknown content, a missing file and an empty path all give 0 rather than an error.
  EXPECT_EQ(FindFileFormat(Write("unknown.bin", Bytes(100, 7))), 0);
  EXPECT_EQ(FindFileFormat(folder_.Path("missing.jpg")), 0);
  EXPECT_EQ(FindFileFormat(""), 0);
}

}  // namespace
}  // namespace quill
