#pragma once
// The LZW coding of PDF's /LZWDecode filter with its default parameters (and
// of TIFF's LZW compression).
//
// Codes are packed most significant bit first. Code 256 clears the table
// and 257 ends the data; new strings take codes from 258 on. Codes start 9
// bits wide and widen to 10, 11 and 12 bits one code early: a code is
// written 10 bits wide as soon as the next free code is 512 (the decoder,
// which adds each string one code later than the coder, widens when its own
// next code reaches 511). Before the table would outgrow 12-bit codes, at
// next code 4094, a clear code starts it afresh. The data begins with a
// clear code and ends with the end code, padded with zero bits to a byte.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace quill {

class TPdfLzwEncoder {
 public:
  // Coded bytes go to `sink` in blocks as they fill up, and at Finish.
  using TSink = std::function<void(std::span<const uint8_t>)>;
  explicit TPdfLzwEncoder(TSink sink);

  void Write(const uint8_t* data, size_t count);
  // Codes what is pending, writes the end code and hands on the last bytes.
  // The encoder takes no more data afterwards.
  void Finish();

  // Codes `data` in one go.
  static std::vector<uint8_t> Encode(std::span<const uint8_t> data);

 private:
  static constexpr int kClear = 256;
  static constexpr int kEnd = 257;
  static constexpr int kFirstFree = 258;
  static constexpr int kResetAt = 4094;
  static constexpr size_t kHashSize = 8192;  // power of two, over twice the table
  static constexpr size_t kBlock = 65536;

  static int WidthFor(int nextCode) {
    return nextCode < 512 ? 9 : nextCode < 1024 ? 10 : nextCode < 2048 ? 11 : 12;
  }
  void PutCode(int code, int width);
  void ClearTable();

  TSink sink_;
  std::vector<uint8_t> out_;
  uint64_t bits_ = 0;  // pending bits, the oldest highest
  int bitCount_ = 0;
  int prefix_ = -1;    // code of the string matched so far, -1 for none
  int next_ = kFirstFree;
  bool finished_ = false;
  // Open-addressed table from (prefix << 8 | byte) + 1 to the string's code;
  // 0 marks a free slot.
  std::vector<uint32_t> keys_;
  std::vector<uint16_t> codes_;
};

}  // namespace quill
