#pragma once
// Helpers of the PDF writer's tests: a page source holding bitmaps, test
// pictures, a scratch folder, the outside tools (qpdf, pdftoppm) and a
// reader of the document's cross-reference table.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/pxbitmap.h"
#include "common/pxioparams.h"
#include "output/pdf/pdfpagesource.h"

#include "scratchfolder.h"

namespace quill::pdftesting {

// Pages held in memory, each with its record.
class TTestPages : public TPdfPageSource {
 public:
  void Add(TPxBitmap page, TIOParamsVals params = {}) {
    pages.push_back(std::move(page));
    records.push_back(std::move(params));
  }
  int PageCount() const override { return static_cast<int>(pages.size()); }
  void CopyPage(int index, TPxBitmap& bitmap) const override {
    ++copies;
    bitmap.Assign(pages[static_cast<size_t>(index)]);
  }
  TIOParamsVals PageParams(int index) const override { return records[static_cast<size_t>(index)]; }
  bool PageSize(int index, int& width, int& height) const override {
    if (!tellsSize) return false;
    width = pages[static_cast<size_t>(index)].Width();
    height = pages[static_cast<size_t>(index)].Height();
    return true;
  }

  std::optional<TColor> PageFill(int) const override { return fill; }

  std::vector<TPxBitmap> pages;
  std::vector<TIOParamsVals> records;
  std::optional<TColor> fill;
  bool tellsSize = true;
  mutable int copies = 0;
};

// A 24-bit picture in four quarters: top left, top right, bottom left,
// bottom right (the right and bottom quarters take the odd pixel).
inline TPxBitmap Quarters(int width, int height, std::array<TRGB, 4> colours) {
  TPxBitmap bitmap(width, height, pxpf24RGB);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<TRGB*>(bitmap.Scanline(y));
    for (int x = 0; x < width; ++x)
      row[x] = colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
  }
  return bitmap;
}

constexpr TRGB kRed{0, 0, 255};
constexpr TRGB kGreen{0, 255, 0};
constexpr TRGB kBlue{255, 0, 0};
constexpr TRGB kYellow{0, 255, 255};
constexpr TRGB kWhite{255, 255, 255};
constexpr TRGB kBlack{0, 0, 0};

// The pixels of a 24-bit bitmap as rows of red, green, blue, unpadded.
inline std::string RgbBytes(const TPxBitmap& bitmap) {
  std::string bytes;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const auto* row = reinterpret_cast<const TRGB*>(bitmap.Scanline(y));
    for (int x = 0; x < bitmap.Width(); ++x) {
      bytes += static_cast<char>(row[x].r);
      bytes += static_cast<char>(row[x].g);
      bytes += static_cast<char>(row[x].b);
    }
  }
  return bytes;
}

// A fresh folder for one test, emptied and removed at the end.
class ScratchFolder : public TScratchFolderTest {
 protected:
  ScratchFolder() : TScratchFolderTest("quill-pdf-") {}
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs a shell command (arguments quoted by the caller); returns its exit
// status and puts its standard output (and error) into `output`.
inline int Run(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  const int status = ::pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string Quote(const std::string& path) { return "'" + path + "'"; }

// qpdf's verdict: empty when the file passes --check without warnings.
inline std::string QpdfProblems(const std::string& path) {
  std::string output;
  const int status = Run("qpdf --check " + Quote(path), &output);
  if (status == 0 && output.find("No syntax or stream encoding errors found") != std::string::npos)
    return {};
  return "qpdf --check exited with " + std::to_string(status) + ":\n" + output;
}

// The decoded data of stream object `number`, as qpdf reads it.
inline std::string QpdfStreamData(const std::string& path, int number) {
  std::string output;
  const std::string out = path + ".stream";
  Run("qpdf " + Quote(path) + " --show-object=" + std::to_string(number) +
          " --filtered-stream-data > " + Quote(out),
      &output);
  std::string data = ReadFile(out);
  ::unlink(out.c_str());
  return data;
}

// A rendered page: width x height pixels of red, green, blue.
struct TRendered {
  int width = 0;
  int height = 0;
  std::string rgb;
  TRGB At(int x, int y) const {
    const size_t i = 3 * (static_cast<size_t>(y) * width + x);
    return TRGB{static_cast<uint8_t>(rgb[i + 2]), static_cast<uint8_t>(rgb[i + 1]),
                static_cast<uint8_t>(rgb[i])};
  }
};

// Renders page `page` (from 1) of the document at 72 dpi (one pixel a point)
// with pdftoppm.
inline TRendered Render(const std::string& path, int page) {
  const std::string out = path + "-render";
  std::string output;
  const std::string number = std::to_string(page);
  Run("pdftoppm -r 72 -f " + number + " -l " + number + " -singlefile " + Quote(path) + " " +
          Quote(out),
      &output);
  const std::string ppm = ReadFile(out + ".ppm");
  ::unlink((out + ".ppm").c_str());
  TRendered rendered;
  int maxValue = 0;
  int consumed = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &rendered.width, &rendered.height, &maxValue,
                  &consumed) != 3 ||
      maxValue != 255) {
    ADD_FAILURE() << "pdftoppm gave no picture:\n" << output;
    return {};
  }
  rendered.rgb = ppm.substr(static_cast<size_t>(consumed) + 1);
  return rendered;
}

// The document read through its own cross-reference table.
struct TParsedPdf {
  std::string bytes;
  std::vector<uint64_t> offsets;  // offsets[n] of object n; offsets[0] unused
  uint64_t xref = 0;

  // "n 0 obj" LF <body> LF "endobj" LF: the body.
  std::string Body(int number) const {
    const uint64_t at = offsets.at(static_cast<size_t>(number));
    const std::string head = std::to_string(number) + " 0 obj\n";
    if (bytes.compare(at, head.size(), head) != 0) {
      ADD_FAILURE() << "no \"" << number << " 0 obj\" at offset " << at;
      return {};
    }
    const size_t start = at + head.size();
    const size_t end = bytes.find("\nendobj\n", start);
    return bytes.substr(start, end - start);
  }
  // A stream's dictionary (up to and without the LF before "stream").
  std::string StreamDictionary(int number) const {
    const std::string body = Body(number);
    return body.substr(0, body.find("\nstream\n"));
  }
  std::string StreamData(int number) const {
    const std::string body = Body(number);
    const size_t start = body.find("\nstream\n") + 8;
    const size_t end = body.rfind("\nendstream");
    return body.substr(start, end - start);
  }
};

// Reads startxref, the table and its entries; every entry must be exactly
// 20 bytes.
inline TParsedPdf ParsePdf(std::string bytes) {
  TParsedPdf pdf;
  pdf.bytes = std::move(bytes);
  const std::string& b = pdf.bytes;
  const size_t tail = b.rfind("startxref\n");
  if (tail == std::string::npos || b.compare(b.size() - 6, 6, "%%EOF\n") != 0) {
    ADD_FAILURE() << "no startxref or %%EOF at the end";
    return pdf;
  }
  pdf.xref = std::stoull(b.substr(tail + 10));
  if (b.compare(pdf.xref, 5, "xref\n") != 0) {
    ADD_FAILURE() << "startxref does not point at xref";
    return pdf;
  }
  size_t at = pdf.xref + 5;
  if (b.compare(at, 2, "0 ") != 0) ADD_FAILURE() << "the table does not start at object 0";
  const size_t lineEnd = b.find('\n', at);
  const int size = std::stoi(b.substr(at + 2, lineEnd - at - 2));
  at = lineEnd + 1;
  EXPECT_EQ(b.substr(at, 20), "0000000000 65535 f \n");
  at += 20;
  pdf.offsets.push_back(0);
  for (int n = 1; n < size; ++n, at += 20) {
    const std::string entry = b.substr(at, 20);
    EXPECT_EQ(entry.substr(10), " 00000 n \n") << "entry " << n;
    pdf.offsets.push_back(std::stoull(entry.substr(0, 10)));
  }
  EXPECT_EQ(b.compare(at, 8, "trailer\n"), 0) << "the trailer follows the table";
  return pdf;
}

}  // namespace quill::pdftesting
