// Base64 as RFC 4648 gives it, and refusal of anything else.
#include <gtest/gtest.h>

#include "common/base64.h"

namespace quill {
namespace {

TEST(Base64, EncodesTheStandardVectors) {
  // RFC 4648, section 10.
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  // Each vector must encode exactly and decode back to its plain text.
  for (const auto& [plain, coded] : vectors) {
    EXPECT_EQ(Base64Encode(plain), coded);
    EXPECT_EQ(Base64Decode(coded), std::optional<std::string>(plain)) << coded;
  }
  std::string every;
  for (int i = 0; i < 256; ++i) every += static_cast<char>(i);
  // All 256 byte values must survive a round trip.
  EXPECT_EQ(Base64Decode(Base64Encode(every)), every);
  EXPECT_EQ(Base64Decode("Zm8"), std::optional<std::string>("fo")) << "padding may be left out";
}

TEST(Base64, RefusesWhatIsNotBase64) {
  // Refused inputs are a character outside the alphabet, a single character, padding in the
  // middle, too much padding, short padding, a space and a trailing newline.
  for (const char* text : {"Zm9v!", "Z", "Zm9=v", "Zm===", "Zg=", "Zm 9v", "Zm9v\n"})
    EXPECT_FALSE(Base64Decode(text).has_value()) << text;
}

}  // namespace
}  // namespace quill
