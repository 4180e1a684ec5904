#include "output/pdf/pdflzw.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace quill {
namespace {

// Bit strings of the expected codes, most significant bit first.
std::vector<uint8_t> Pack(const std::vector<std::pair<int, int>>& codes) {
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  int count = 0;
  for (auto [code, width] : codes) {
    bits = (bits << width) | static_cast<uint32_t>(code);
    count += width;
    while (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<uint8_t>(bits >> count));
    }
  }
  if (count > 0) bytes.push_back(static_cast<uint8_t>(bits << (8 - count)));
  return bytes;
}

TEST(PdfLzw, CodesStartWithClearAndEndWithTheEndCode) {
  EXPECT_EQ(TPdfLzwEncoder::Encode({}), Pack({{256, 9}, {257, 9}}));
  const std::vector<uint8_t> one{7};
  EXPECT_EQ(TPdfLzwEncoder::Encode(one), Pack({{256, 9}, {7, 9}, {257, 9}}));
  // "ABABABA": A, B, AB (258), ABA (260).
  const std::vector<uint8_t> text{'A', 'B', 'A', 'B', 'A', 'B', 'A'};
  EXPECT_EQ(TPdfLzwEncoder::Encode(text),
            Pack({{256, 9}, {'A', 9}, {'B', 9}, {258, 9}, {260, 9}, {257, 9}}));
}

TEST(PdfLzw, WidensOneCodeEarlyAndClearsBeforeTwelveBitsRunOut) {
  // Bytes in which no pair of neighbours repeats, so every byte is written
  // as its own code and each code after the first adds a string: 256 steps
  // of +1, then 256 of +3, +5 and so on (an odd step visits every byte once,
  // and pairs of different steps differ). A code is 10 bits wide from next
  // free code 512 on (11 from 1024, 12 from 2048), and once the next free
  // code reaches 4094 a 12-bit clear code starts the table again at 258.
  std::vector<uint8_t> data{0};
  std::set<std::pair<int, int>> pairs;
  while (data.size() < 5000) {
    const int step = 2 * static_cast<int>((data.size() - 1) / 256) + 1;
    const auto byte = static_cast<uint8_t>(data.back() + step);
    ASSERT_TRUE(pairs.insert({data.back(), byte}).second);
    data.push_back(byte);
  }
  auto width = [](int next) { return next < 512 ? 9 : next < 1024 ? 10 : next < 2048 ? 11 : 12; };
  std::vector<std::pair<int, int>> codes{{256, 9}};
  int next = 258;
  int clears = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    codes.push_back({data[i], width(next)});
    if (i + 1 == data.size()) break;
    if (++next == 4094) {
      codes.push_back({256, 12});
      next = 258;
      ++clears;
    }
  }
  codes.push_back({257, width(next + 1)});
  EXPECT_EQ(clears, 1);
  EXPECT_EQ(TPdfLzwEncoder::Encode(data), Pack(codes));
}

TEST(PdfLzw, BlocksReachTheSinkInOrder) {
  std::vector<uint8_t> data(400000);
  uint32_t seed = 1;
  for (auto& byte : data) {
    seed = seed * 1103515245 + 12345;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  std::vector<uint8_t> gathered;
  int blocks = 0;
  TPdfLzwEncoder encoder([&](std::span<const uint8_t> block) {
    gathered.insert(gathered.end(), block.begin(), block.end());
    ++blocks;
  });
  encoder.Write(data.data(), 1000);
  encoder.Write(data.data() + 1000, data.size() - 1000);
  encoder.Finish();
  EXPECT_GT(blocks, 1);
  EXPECT_EQ(gathered, TPdfLzwEncoder::Encode(data));
}

}  // namespace
}  // namespace quill
