/*
 * Streams bytes through an LZW coder. Write extends the current string while the hash table knows
 * it; on a miss it emits the string's code, adds the extended string and starts again from the
 * unmatched byte. PutCode packs codes into bytes and hands full blocks to the sink. Finish flushes
 * the last string, the end code and any partial byte.
 */
#include "output/pdf/pdflzw.h"

#include <algorithm>
#include <stdexcept>

namespace quill {

TPdfLzwEncoder::TPdfLzwEncoder(TSink sink)
    : sink_(std::move(sink)), keys_(kHashSize), codes_(kHashSize) {
  out_.reserve(kBlock + 16);
  // The stream opens with a clear code, 9 bits wide since next_ is 258.
  PutCode(kClear, WidthFor(next_));
}

void TPdfLzwEncoder::ClearTable() {
  std::fill(keys_.begin(), keys_.end(), 0u);
  next_ = kFirstFree;
}

void TPdfLzwEncoder::PutCode(int code, int width) {
  bits_ = (bits_ << width) | static_cast<uint64_t>(code);
  bitCount_ += width;
  while (bitCount_ >= 8) {
    bitCount_ -= 8;
    out_.push_back(static_cast<uint8_t>(bits_ >> bitCount_));
  }
  // After the loop, fewer than 8 bits are pending, and only those are kept.
  bits_ &= (uint64_t{1} << bitCount_) - 1;
  if (out_.size() >= kBlock) {
    sink_(out_);
    out_.clear();
  }
}

void TPdfLzwEncoder::Write(const uint8_t* data, size_t count) {
  if (finished_) throw std::logic_error("LZW data written after the end");
  size_t i = 0;
  // The very first byte starts the string without a table lookup.
  if (prefix_ < 0 && count > 0) prefix_ = data[i++];
  int prefix = prefix_;
  for (; i < count; ++i) {
    const uint8_t byte = data[i];
    const uint32_t key = ((static_cast<uint32_t>(prefix) << 8) | byte) + 1;
    // The 32-bit product's top 13 bits pick one of 8192 slots; collisions probe the following
    // slots.
    size_t slot = (key * 2654435761u) >> 19 & (kHashSize - 1);
    while (keys_[slot] != 0 && keys_[slot] != key) slot = (slot + 1) & (kHashSize - 1);
    if (keys_[slot] == key) {
      prefix = codes_[slot];
      continue;
    }
    // The code is written at the width for next_ before next_ grows, which produces the early
    // widening.
    PutCode(prefix, WidthFor(next_));
    keys_[slot] = key;
    codes_[slot] = static_cast<uint16_t>(next_);
    if (++next_ == kResetAt) {
      PutCode(kClear, WidthFor(next_));
      ClearTable();
    }
    // A single byte's code is its own value.
    prefix = byte;
  }
  prefix_ = prefix;
}

void TPdfLzwEncoder::Finish() {
  if (finished_) return;
  finished_ = true;
  if (prefix_ >= 0) {
    PutCode(prefix_, WidthFor(next_));
    // The decoder adds a string on reading that code; the end code follows
    // at the width that gives it.
    ++next_;
  }
  PutCode(kEnd, WidthFor(next_));
  if (bitCount_ > 0) {
    out_.push_back(static_cast<uint8_t>(bits_ << (8 - bitCount_)));
    bits_ = 0;
    bitCount_ = 0;
  }
  if (!out_.empty()) sink_(out_);
  out_.clear();
}

std::vector<uint8_t> TPdfLzwEncoder::Encode(std::span<const uint8_t> data) {
  std::vector<uint8_t> result;
  TPdfLzwEncoder encoder([&result](std::span<const uint8_t> block) {
    result.insert(result.end(), block.begin(), block.end());
  });
  encoder.Write(data.data(), data.size());
  encoder.Finish();
  return result;
}

}  // namespace quill
