/*
 * Reduces a 24-bit page to at most 256 palette entries plus one palette index per pixel.
 * ReduceTo256Colors first tries an exact palette: TColorTable records each distinct colour in
 * order of first appearance. Once a 257th colour shows up, it falls back to NeuQuant. A
 * self-organising map of 256 neurons is trained on a sample of the pixels, its neurons become the
 * palette, and TNearestSearch maps every pixel to the closest entry. The sample size comes from
 * NeuQuantSamplingFactor.
 */
#include "output/writers/neuquant.h"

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
  // Every slot starts as kEmpty, which has bits above bit 23 set, so it can never equal a 24-bit
  // colour key.
  TColorTable() { keys_.fill(kEmpty); }
  // The index of `key`, adding it when there is room; -1 when the table
  // already holds 256 colours and `key` is not one of them.
  int FindOrAdd(uint32_t key) {
    // Linear probing from the hashed slot. The table has 1024 slots for at most 256 keys, so an
    // empty slot is always reached.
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
  // Multiplicative hash whose top 10 bits of the 32-bit product give a slot from 0 to 1023,
  // matching kSlots.
  static size_t Hash(uint32_t key) { return (key * 2654435761u) >> 22; }
  std::array<uint32_t, kSlots> keys_;
  std::array<uint8_t, kSlots> indices_{};
  int count_ = 0;
};

// Packs the three bytes of a pixel, in blue, green, red order, into a 24-bit key.
uint32_t KeyOf(const uint8_t* bgr) { return bgr[0] | (bgr[1] << 8) | (bgr[2] << 16); }

// Fills `reduced` with the page's own colours and indices; false when the
// page has more than 256 colours.
bool ReduceExactly(const TPxBitmap& page, TReducedPage& reduced) {
  TColorTable table;
  const int width = page.Width();
  uint8_t* out = reduced.Index.data();
  // No 24-bit key equals this start value, so the first pixel is always looked up. After that, a
  // run of one colour skips the table.
  uint32_t lastKey = 0xFFFFFFFF;
  uint8_t lastIndex = 0;
  for (int y = 0; y < page.Height(); ++y) {
    const uint8_t* row = page.Scanline(y);
    for (int x = 0; x < width; ++x, row += 3) {
      const uint32_t key = KeyOf(row);
      if (key != lastKey) {
        const int index = table.FindOrAdd(key);
        if (index < 0) return false;
        // A colour that was just added gets the table's newest index, and reduced.Count still lags
        // behind. This writes each palette entry once, even when the newest colour reappears
        // later. It relies on reduced.Count starting at 0.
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
// Below this many pixels the sampling factor is forced to 1, so the page is not sparsely sampled.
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
      // The neurons start on the grey diagonal in 4-bit fixed point. Neuron i has all channels
      // equal to i × 16, so neuron 128 holds 2048, which is grey 128.
      const int value = (i << (kNetBiasShift + 8)) / kNetSize;
      network_[i] = {value, value, value};
      // Each frequency starts at 65536 / 256 = 256, in 16-bit fixed point.
      freq_[i] = kIntBias / kNetSize;
      bias_[i] = 0;
    }
  }

  void Learn(const TPxBitmap& page, int samplingFactor) {
    const int width = page.Width();
    const int64_t pixels = static_cast<int64_t>(width) * page.Height();
    if (pixels < kMinPicturePixels) samplingFactor = 1;
    // A coarser sampling factor gives a larger divisor, so alpha decays more slowly. Factor 10
    // gives 30 + 3 = 33, so alpha loses 1/33 of itself per decrease.
    const int alphaDec = 30 + (samplingFactor - 1) / 3;
    const int64_t samples = pixels / samplingFactor;
    // Alpha and the radius shrink every `delta` samples, which gives about kCycles decreases over
    // the run.
    const int64_t delta = std::max<int64_t>(samples / kCycles, 1);
    int alpha = kInitAlpha;
    int radius = kInitRadius;
    int rad = RadiusOf(radius);
    SetRadPower(rad, alpha);

    // A prime stride that does not divide the pixel count visits the pixels
    // in a scattered order that covers the whole page.
    int64_t step = kPrimes[3];
    // The first of 499, 491 and 487 that does not divide the pixel count is used as the stride. If
    // all three divide it, 503 is taken.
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
      // The position wraps modulo the pixel count, which also handles pages with fewer pixels than
      // the stride.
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
      auto channel = [&](int c) {
        // Converts back from 4 fraction bits with rounding: (2040 + 8) >> 4 = 128. The result is
        // clamped to a byte.
        return static_cast<uint8_t>(std::clamp((network_[i][c] + (1 << (kNetBiasShift - 1))) >> kNetBiasShift, 0, 255));
      };
      palette[static_cast<size_t>(i)] = TRGB{channel(0), channel(1), channel(2)};
    }
    return palette;
  }

 private:
  static int RadiusOf(int radius) {
    const int rad = radius >> kRadiusBiasShift;
    // The radius carries 6 fraction bits, so the initial 2048 is 32 neurons. A radius of 1 or less
    // disables neighbour updates.
    return rad <= 1 ? 0 : rad;
  }

  void SetRadPower(int rad, int alpha) {
    // The update strength falls off quadratically with distance i and is scaled by 256. For rad 32
    // and i 16 it is (1024 − 256) × 256 / 1024 = 192, so at alpha 1024 a neighbour moves 192 ×
    // 1024 / 2^18 = 0.75 of the way to the sample.
    for (int i = 0; i < rad; ++i) radPower_[i] = alpha * (((rad * rad - i * i) * kRadBias) / (rad * rad));
  }

  // Finds the neuron closest to (b, g, r), updates every neuron's frequency
  // and bias, and returns the closest neuron after the bias, which keeps
  // rarely winning neurons in play.
  int Contest(int b, int g, int r) {
    int bestDistance = std::numeric_limits<int>::max();
    int bestBiasDistance = bestDistance;
    int bestPosition = 0;
    int bestBiasPosition = 0;
    for (int i = 0; i < kNetSize; ++i) {
      const auto& n = network_[i];
      const int distance = std::abs(n[0] - b) + std::abs(n[1] - g) + std::abs(n[2] - r);
      if (distance < bestDistance) {
        bestDistance = distance;
        bestPosition = i;
      }
      // The bias is kept in 16-bit fixed point and is shifted by 12 to the 4-bit colour scale
      // before it is subtracted from the distance.
      const int biasDistance = distance - (bias_[i] >> (kIntBiasShift - kNetBiasShift));
      if (biasDistance < bestBiasDistance) {
        bestBiasDistance = biasDistance;
        bestBiasPosition = i;
      }
      const int betaFreq = freq_[i] >> kBetaShift;
      freq_[i] -= betaFreq;
      // Every neuron's frequency decays by 1/1024 and turns into bias. The winner is then charged
      // kBeta of frequency and 65536 of bias.
      bias_[i] += betaFreq << kGammaShift;
    }
    freq_[bestPosition] += kBeta;
    bias_[bestPosition] -= kBetaGamma;
    return bestBiasPosition;
  }

  void AlterSingle(int alpha, int i, int b, int g, int r) {
    auto& n = network_[i];
    // At the initial alpha of 1024 the winner jumps all the way to the sample. Smaller alphas move
    // it proportionally less.
    n[0] -= (alpha * (n[0] - b)) / kInitAlpha;
    n[1] -= (alpha * (n[1] - g)) / kInitAlpha;
    n[2] -= (alpha * (n[2] - r)) / kInitAlpha;
  }

  void AlterNeighbours(int rad, int i, int b, int g, int r) {
    // Neighbours strictly within `rad` on either side are moved, clipped to the network's ends.
    // The m-th pair uses radPower_[m], where m stays below rad.
    const int low = std::max(i - rad, -1);
    const int high = std::min(i + rad, kNetSize);
    int up = i + 1;
    int down = i - 1;
    int m = 1;
    auto move = [&](std::array<int, 3>& n, int a) {
      n[0] -= (a * (n[0] - b)) / kAlphaRadBias;
      n[1] -= (a * (n[1] - g)) / kAlphaRadBias;
      n[2] -= (a * (n[2] - r)) / kAlphaRadBias;
    };
    while (up < high || down > low) {
      const int a = radPower_[m++];
      if (up < high) move(network_[up++], a);
      if (down > low) move(network_[down--], a);
    }
  }

  std::array<std::array<int, 3>, kNetSize> network_;  // blue, green, red
  std::array<int, kNetSize> freq_;
  std::array<int, kNetSize> bias_;
  // Sized kInitRad = 32, the largest rad that RadiusOf can return.
  std::array<int, kInitRad> radPower_{};
};

// --- Nearest entries -----------------------------------------------------------

// Nearest-entry search over the palette sorted by green: the search walks
// outward from the pixel's green value and stops once the green difference
// alone exceeds the best distance found.
class TNearestSearch {
 public:
  TNearestSearch(const TPxPalette& palette, int count) {
    for (int i = 0; i < count; ++i) entries_.push_back({palette[static_cast<size_t>(i)], static_cast<uint8_t>(i)});
    // Entries are sorted by green; stable_sort keeps palette order among equal greens.
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.color.g < b.color.g; });
    // Cache keys start at a value no 24-bit colour key can match, so empty cache slots never hit.
    cacheKeys_.assign(kCacheSize, 0xFFFFFFFF);
    cacheIndices_.assign(kCacheSize, 0);
  }

  uint8_t Find(TRGB color) {
    const uint32_t key = color.b | (color.g << 8) | (color.r << 16);
    // The top 16 bits of the hashed key pick one of 65536 slots. A colliding colour simply
    // replaces the cached one.
    const size_t slot = (key * 2654435761u) >> (32 - kCacheBits);
    if (cacheKeys_[slot] == key) return cacheIndices_[slot];
    const uint8_t index = Search(color);
    cacheKeys_[slot] = key;
    cacheIndices_[slot] = index;
    return index;
  }

 private:
  struct Entry {
    TRGB color;
    uint8_t index;
  };
  static constexpr int kCacheBits = 16;
  static constexpr size_t kCacheSize = size_t{1} << kCacheBits;

  static int Distance(TRGB a, TRGB b) {
    const int db = a.b - b.b, dg = a.g - b.g, dr = a.r - b.r;
    return db * db + dg * dg + dr * dr;
  }

  uint8_t Search(TRGB color) const {
    const auto start = std::lower_bound(entries_.begin(), entries_.end(), color.g,
                                        [](const Entry& e, int g) { return e.color.g < g; });
    int best = std::numeric_limits<int>::max();
    uint8_t bestIndex = 0;
    int bestOrder = std::numeric_limits<int>::max();  // lower palette index wins ties
    auto consider = [&](const Entry& e) {
      const int d = Distance(e.color, color);
      if (d < best || (d == best && e.index < bestOrder)) {
        best = d;
        bestIndex = e.index;
        bestOrder = e.index;
      }
    };
    for (auto it = start; it != entries_.end(); ++it) {
      const int dg = it->color.g - color.g;
      // The squared green difference is a lower bound on the full distance. Once it exceeds the
      // best distance, no entry further out in this direction can win.
      if (dg * dg > best) break;
      consider(*it);
    }
    for (auto it = start; it != entries_.begin();) {
      --it;
      const int dg = color.g - it->color.g;
      if (dg * dg > best) break;
      consider(*it);
    }
    return bestIndex;
  }

  std::vector<Entry> entries_;
  std::vector<uint32_t> cacheKeys_;
  std::vector<uint8_t> cacheIndices_;
};

}  // namespace

// Larger pages are sampled more sparsely. 100,000 pixels gives (1,300,000 − 26,000) / 148,000 + 2
// ≈ 10.6, rounded to 11. A million pixels gives about 90, which is clamped to 30.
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
  // At least one entry is searched, so a Count of 0 still returns palette entry 0.
  TNearestSearch search(Palette, std::max(Count, 1));
  return search.Find(color);
}

TReducedPage ReduceTo256Colors(const TPxBitmap& page) {
  TReducedPage reduced;
  const size_t pixels = static_cast<size_t>(page.Width()) * static_cast<size_t>(page.Height());
  // Index is sized before the exact attempt. If that attempt fails, the index buffer is rewritten
  // in full below and the palette is replaced.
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
  for (int y = 0; y < page.Height(); ++y) {
    // Each row is read as TRGB values, 3 bytes per pixel, in the same byte order that
    // ReduceExactly's palette entries use.
    const auto* row = reinterpret_cast<const TRGB*>(page.Scanline(y));
    for (int x = 0; x < page.Width(); ++x) *out++ = search.Find(row[x]);
  }
  return reduced;
}

}  // namespace quill::writers
