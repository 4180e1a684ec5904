/*
 * Encodes bytes as padded Base64 and decodes Base64 text back to bytes. The decoder uses a
 * 256-entry lookup table built at compile time, which maps each alphabet character to its 6-bit
 * value and every other byte to -1.
 */
#include "common/base64.h"

#include <array>
#include <cstdint>

namespace quill {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> DecodeTable() {
  std::array<int8_t, 256> table{};
  table.fill(-1);
  for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}

}  // namespace

std::string Base64Encode(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::string text;
  // Every started group of 3 bytes becomes 4 characters, so 4 bytes reserve 8.
  text.reserve((size + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    // Three bytes form 24 bits, which are written out as four 6-bit indices from the top down.
    const uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int shift : {18, 12, 6, 0}) text += kAlphabet[(group >> shift) & 63];
  }
  // A tail of 1 byte gives 2 characters and "==". A tail of 2 bytes gives 3 characters and "=".
  if (i < size) {
    const uint32_t group = (bytes[i] << 16) | (i + 1 < size ? bytes[i + 1] << 8 : 0);
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += i + 1 < size ? kAlphabet[(group >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  static constexpr std::array<int8_t, 256> table = DecodeTable();
  // Padding only at the end, at most two, and only to complete a group.
  size_t length = text.size();
  size_t padding = 0;
  // At most two '=' are stripped; a third stays in the text and then fails the table lookup.
  while (length > 0 && text[length - 1] == '=' && padding < 2) {
    --length;
    ++padding;
  }
  // Padded text must be a whole number of 4-character groups.
  if (padding > 0 && text.size() % 4 != 0) return std::nullopt;
  // A single leftover character carries only 6 bits, less than a byte.
  if (length % 4 == 1) return std::nullopt;
  std::string bytes;
  bytes.reserve(length / 4 * 3 + 2);
  uint32_t group = 0;
  int bits = 0;
  for (size_t i = 0; i < length; ++i) {
    const int8_t value = table[static_cast<uint8_t>(text[i])];
    if (value < 0) return std::nullopt;
    group = (group << 6) | static_cast<uint32_t>(value);
    bits += 6;
    // Each time 8 bits are available, a byte is emitted. Leftover bits below 8 are dropped, so 6
    // characters (36 bits) give 4 bytes.
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((group >> bits) & 0xFF);
    }
  }
  return bytes;
}

}  // namespace quill
