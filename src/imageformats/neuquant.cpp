#include "imageformats/neuquant.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "common/numbers.h"

namespace quill::writers {

namespace {

// --- The exact palette -------------------------------------------------------

// Colours seen so far, with their palette index: open addressing over a
// table four times the largest palette, so probes stay short.
class TColorTable {
 public:
  TColorTable() { keys_.fill(kEmpty); }
  // The index of `key`, adding it when there is room; -1 when the table
  // already holds 256 colours and `key` is not one of them.
  int FindOrAdd(uint32_t key) {
    for (size_t slot = Hash(key);; slot = (slot + 1) & (kSlots - 1)) {
      if (keys_[slot] == key) return indices_[slot];
      if (keys_[slot] == kEmpty) {
        if (count_ == 256) return -1;
        keys_[slot] = key;
        indices_[slot] = static_cast<uint8_t>(count_);
        return count_++;
      }
    }
  }
  int Count() const { return count_; }

 private:
  static constexpr size_t kSlots = 1024;
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;
  static size_t Hash(uint32_t key) { return (key * 2654435761u) >> 22; }
  std::array<uint32_t, kSlots> keys_;
  std::array<uint8_t, kSlots> indices_{};
  int count_ = 0;
};

uint32_t KeyOf(const uint8_t* bgr) { return bgr[0] | (bgr[1] << 8) | (bgr[2] << 16); }

// Fills `reduced` with the page's own colours and indices; false when the
// page has more than 256 colours.
bool ReduceExactly(const TPxBitmap& page, TReducedPage& reduced) {
  TColorTable table;
  const int width = page.Width();
  uint8_t* out = reduced.Index.data();
  uint32_t lastKey = 0xFFFFFFFF;
  uint8_t lastIndex = 0;
  for (int y = 0; y < page.Height(); ++y) {
    const uint8_t* row = page.Scanline(y);
    for (int x = 0; x < width; ++x, row += 3) {
      const uint32_t key = KeyOf(row);
      if (key != lastKey) {
        const int index = table.FindOrAdd(key);
        if (index < 0) return false;
        if (index == table.Count() - 1 && reduced.Count < table.Count()) {
          reduced.Palette[static_cast<size_t>(index)] = TRGB{row[0], row[1], row[2]};
          reduced.Count = table.Count();
        }
        lastKey = key;
        lastIndex = static_cast<uint8_t>(index);
      }
      *out++ = lastIndex;
    }
  }
  return true;
}

// --- NeuQuant ----------------------------------------------------------------
//
// A one-dimensional self-organising map of 256 neurons in colour space,
// trained on a sample of the pixels while its learning rate and
// neighbourhood radius shrink; fixed-point arithmetic throughout.

constexpr int kNetSize = 256;
constexpr int kPrimes[] = {499, 491, 487, 503};
constexpr int kMinPicturePixels = 503;  // fewer: every pixel is sampled
constexpr int kCycles = 100;            // learning-rate decreases

constexpr int kNetBiasShift = 4;  // colour values carry 4 fraction bits
constexpr int kIntBiasShift = 16;
constexpr int kIntBias = 1 << kIntBiasShift;
constexpr int kGammaShift = 10;
constexpr int kBetaShift = 10;
constexpr int kBeta = kIntBias >> kBetaShift;
constexpr int kBetaGamma = kIntBias << (kGammaShift - kBetaShift);

constexpr int kInitRad = kNetSize >> 3;
constexpr int kRadiusBiasShift = 6;
constexpr int kRadiusBias = 1 << kRadiusBiasShift;
constexpr int kInitRadius = kInitRad * kRadiusBias;
constexpr int kRadiusDec = 30;

constexpr int kAlphaBiasShift = 10;
constexpr int kInitAlpha = 1 << kAlphaBiasShift;
constexpr int kRadBiasShift = 8;
constexpr int kRadBias = 1 << kRadBiasShift;
constexpr int kAlphaRadBias = 1 << (kAlphaBiasShift + kRadBiasShift);

class TNeuQuant {
 public:
  TNeuQuant() {
    for (int i = 0; i < kNetSize; ++i) {
      const int value = (i << (kNetBiasShift + 8)) / kNetSize;
      blue_[i] = green_[i] = red_[i] = value;
      freq_[i] = kIntBias / kNetSize;
      bias_[i] = 0;
    }
  }

  void Learn(const TPxBitmap& page, int samplingFactor) {
    const int width = page.Width();
    const int64_t pixels = static_cast<int64_t>(width) * page.Height();
    if (pixels < kMinPicturePixels) samplingFactor = 1;
    const int alphaDec = 30 + (samplingFactor - 1) / 3;
    const int64_t samples = pixels / samplingFactor;
    const int64_t delta = std::max<int64_t>(samples / kCycles, 1);
    int alpha = kInitAlpha;
    int radius = kInitRadius;
    int rad = RadiusOf(radius);
    SetRadPower(rad, alpha);

    // A prime stride that does not divide the pixel count visits the pixels
    // in a scattered order that covers the whole page.
    int64_t step = kPrimes[3];
    for (int prime : {kPrimes[0], kPrimes[1], kPrimes[2]}) {
      if (pixels % prime != 0) {
        step = prime;
        break;
      }
    }
    int64_t position = 0;
    for (int64_t i = 0; i < samples;) {
      const uint8_t* p = page.Scanline(static_cast<int>(position / width)) + (position % width) * 3;
      const int b = p[0] << kNetBiasShift;
      const int g = p[1] << kNetBiasShift;
      const int r = p[2] << kNetBiasShift;
      const int j = Contest(b, g, r);
      AlterSingle(alpha, j, b, g, r);
      if (rad != 0) AlterNeighbours(rad, j, b, g, r);
      position += step;
      if (position >= pixels) position %= pixels;
      ++i;
      if (i % delta == 0) {
        alpha -= alpha / alphaDec;
        radius -= radius / kRadiusDec;
        rad = RadiusOf(radius);
        SetRadPower(rad, alpha);
      }
    }
  }

  TPxPalette Palette() const {
    TPxPalette palette{};
    for (int i = 0; i < kNetSize; ++i) {
      auto channel = [](int value) {
        return static_cast<uint8_t>(std::clamp((value + (1 << (kNetBiasShift - 1))) >> kNetBiasShift, 0, 255));
      };
      palette[static_cast<size_t>(i)] = TRGB{channel(blue_[i]), channel(green_[i]), channel(red_[i])};
    }
    return palette;
  }

 private:
  static int RadiusOf(int radius) {
    const int rad = radius >> kRadiusBiasShift;
    return rad <= 1 ? 0 : rad;
  }

  void SetRadPower(int rad, int alpha) {
    for (int i = 0; i < rad; ++i) radPower_[i] = alpha * (((rad * rad - i * i) * kRadBias) / (rad * rad));
  }

  // Finds the neuron closest to (b, g, r), updates every neuron's frequency
  // and bias, and returns the closest neuron after the bias, which keeps
  // rarely winning neurons in play. Ties go to the lowest neuron. The
  // distances are formed in one pass over the arrays (which the compiler
  // vectorises) and searched afterwards.
  int Contest(int b, int g, int r) {
    alignas(64) std::array<int, kNetSize> distance;
    alignas(64) std::array<int, kNetSize> biasDistance;
    for (int i = 0; i < kNetSize; ++i) {
      distance[i] = std::abs(blue_[i] - b) + std::abs(green_[i] - g) + std::abs(red_[i] - r);
      biasDistance[i] = distance[i] - (bias_[i] >> (kIntBiasShift - kNetBiasShift));
      const int betaFreq = freq_[i] >> kBetaShift;
      freq_[i] -= betaFreq;
      bias_[i] += betaFreq << kGammaShift;
    }
    const int bestPosition = FirstMinimum(distance);
    freq_[bestPosition] += kBeta;
    bias_[bestPosition] -= kBetaGamma;
    return FirstMinimum(biasDistance);
  }

  static int FirstMinimum(const std::array<int, kNetSize>& values) {
    int least = values[0];
    for (int v : values) least = std::min(least, v);
    int i = 0;
    while (values[i] != least) ++i;
    return i;
  }

  void AlterSingle(int alpha, int i, int b, int g, int r) { Move(i, alpha, kInitAlpha, b, g, r); }

  void Move(int i, int a, int scale, int b, int g, int r) {
    blue_[i] -= (a * (blue_[i] - b)) / scale;
    green_[i] -= (a * (green_[i] - g)) / scale;
    red_[i] -= (a * (red_[i] - r)) / scale;
  }

  void AlterNeighbours(int rad, int i, int b, int g, int r) {
    const int low = std::max(i - rad, -1);
    const int high = std::min(i + rad, kNetSize);
    int up = i + 1;
    int down = i - 1;
    int m = 1;
    while (up < high || down > low) {
      const int a = radPower_[m++];
      if (up < high) Move(up++, a, kAlphaRadBias, b, g, r);
      if (down > low) Move(down--, a, kAlphaRadBias, b, g, r);
    }
  }

  std::array<int, kNetSize> blue_;  // the neurons' colours, 4 fraction bits
  std::array<int, kNetSize> green_;
  std::array<int, kNetSize> red_;
  std::array<int, kNetSize> freq_;
  std::array<int, kNetSize> bias_;
  std::array<int, kInitRad> radPower_{};
};

// --- Nearest entries -----------------------------------------------------------

// Nearest-entry search through a grid over colour space: the cube is cut
// into 32 x 32 x 32 cells, and each cell, when a pixel first falls in it,
// gets the list of entries that can be nearest to some colour inside it (an
// entry whose least distance to the cell exceeds another entry's greatest
// distance to it never can). The list is sorted by that least distance, so a
// pixel measures its candidates in that order and stops at the first whose
// least distance exceeds the best found. Ties go to the lower index.
class TNearestSearch {
 public:
  TNearestSearch(const TPxPalette& palette, int count) : palette_(palette), count_(count) {}

  uint8_t Find(TRGB color) {
    const size_t cell = size_t(color.r >> kShift) << (2 * kBits) | size_t(color.g >> kShift) << kBits | (color.b >> kShift);
    Cell& candidates = cells_[cell];
    if (!candidates.ready) Fill(candidates, color);
    int best = std::numeric_limits<int>::max();
    uint8_t bestIndex = 0;
    for (const Candidate& candidate : candidates.entries) {
      if (candidate.least > best) break;
      const int d = Distance(palette_[candidate.index], color);
      if (d < best || (d == best && candidate.index < bestIndex)) {
        best = d;
        bestIndex = candidate.index;
      }
    }
    return bestIndex;
  }

 private:
  static constexpr int kBits = 5;
  static constexpr int kShift = 8 - kBits;
  static constexpr int kCellSide = 1 << kShift;

  struct Candidate {
    int least;  // squared distance from the entry to the nearest point of the cell
    uint8_t index;
  };
  struct Cell {
    bool ready = false;
    std::vector<Candidate> entries;
  };

  static int Distance(TRGB a, TRGB b) {
    const int db = a.b - b.b, dg = a.g - b.g, dr = a.r - b.r;
    return db * db + dg * dg + dr * dr;
  }

  // Least and greatest squared distance from `value` to the range
  // [low, low + kCellSide - 1] along one axis.
  static int Nearest(int value, int low) {
    const int high = low + kCellSide - 1;
    const int d = value < low ? low - value : value > high ? value - high : 0;
    return d * d;
  }
  static int Farthest(int value, int low) {
    const int d = std::max(std::abs(value - low), std::abs(value - (low + kCellSide - 1)));
    return d * d;
  }

  void Fill(Cell& cell, TRGB color) {
    const int r0 = color.r & ~(kCellSide - 1), g0 = color.g & ~(kCellSide - 1), b0 = color.b & ~(kCellSide - 1);
    std::array<int, 256> nearest{};
    int bound = std::numeric_limits<int>::max();
    for (int i = 0; i < count_; ++i) {
      const TRGB e = palette_[static_cast<size_t>(i)];
      nearest[static_cast<size_t>(i)] = Nearest(e.r, r0) + Nearest(e.g, g0) + Nearest(e.b, b0);
      bound = std::min(bound, Farthest(e.r, r0) + Farthest(e.g, g0) + Farthest(e.b, b0));
    }
    for (int i = 0; i < count_; ++i)
      if (nearest[static_cast<size_t>(i)] <= bound)
        cell.entries.push_back(Candidate{nearest[static_cast<size_t>(i)], static_cast<uint8_t>(i)});
    std::stable_sort(cell.entries.begin(), cell.entries.end(),
                     [](const Candidate& a, const Candidate& b) { return a.least < b.least; });
    cell.ready = true;
  }

  const TPxPalette& palette_;
  int count_;
  std::vector<Cell> cells_ = std::vector<Cell>(size_t{1} << (3 * kBits));
};

}  // namespace

int NeuQuantSamplingFactor(int64_t pixels) {
  if (pixels < 2000) return 1;
  const int64_t factor = Round((static_cast<double>(pixels) * 13 - 26000) / 148000 + 2);
  return static_cast<int>(std::clamp<int64_t>(factor, 1, 30));
}

TPxPalette NeuQuantPalette(const TPxBitmap& page, int samplingFactor) {
  TNeuQuant network;
  network.Learn(page, std::max(samplingFactor, 1));
  return network.Palette();
}

uint8_t TReducedPage::Nearest(TRGB color) const {
  TNearestSearch search(Palette, std::max(Count, 1));
  return search.Find(color);
}

TReducedPage ReduceTo256Colors(const TPxBitmap& page) {
  TReducedPage reduced;
  const size_t pixels = static_cast<size_t>(page.Width()) * static_cast<size_t>(page.Height());
  reduced.Index.resize(pixels);
  if (ReduceExactly(page, reduced)) {
    reduced.Exact = true;
    return reduced;
  }
  reduced.Exact = false;
  reduced.Palette = NeuQuantPalette(page, NeuQuantSamplingFactor(static_cast<int64_t>(pixels)));
  reduced.Count = 256;
  TNearestSearch search(reduced.Palette, reduced.Count);
  uint8_t* out = reduced.Index.data();
  TRGB last = reduced.Palette[0];
  uint8_t lastIndex = search.Find(last);
  for (int y = 0; y < page.Height(); ++y) {
    const auto* row = reinterpret_cast<const TRGB*>(page.Scanline(y));
    for (int x = 0; x < page.Width(); ++x) {
      if (!(row[x] == last)) {
        last = row[x];
        lastIndex = search.Find(last);
      }
      *out++ = lastIndex;
    }
  }
  return reduced;
}

}  // namespace quill::writers
