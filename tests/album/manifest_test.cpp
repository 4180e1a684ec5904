// The work's JSON manifest: objects, text and parameter records survive it,
// each text format is kept once, and damage is refused with EWorkDamaged.
#include <gtest/gtest.h>

#include "album/keptfolder.h"
#include "album/manifest.h"
#include "common/base64.h"
#include "easel/pxtextcontrol_clipboard.h"
#include "objectchecks.h"

namespace quill {
namespace {

TEST(WorkManifest, ALongTextKeepsEachFormatOnce) {
  TPxVObject text;
  text.Kind = pxvkText;
  std::string letters(100 << 10, 'x');
  for (size_t i = 0; i < letters.size(); i += 61) letters[i] = '\n';
  text.Text = letters;
  // Four entries, the third used by no character (an open editor keeps such).
  text.CharFormats = {Format("Arial", -40, fsBold, 0x0000FF, taLeftJustify),
                      Format("Times New Roman", -55, fsItalic, 0x00FF00, taCenter),
                      Format("Symbol", -20, 0, 0, taLeftJustify),
                      Format("Courier New", -30, 0, 0xFF0000, taRightJustify)};
  for (size_t i = 0; i < letters.size(); ++i) text.CharFormatIndices.push_back(static_cast<int32_t>(i % 3 == 2 ? 3 : i % 3));
  const std::string json = ObjectToJson(text).dump();
  // The text, an index per character and the table: a few bytes a
  // character, where a format record per character took 375.
  EXPECT_LT(json.size(), 4 * letters.size());
  const TPxVObject back = ObjectFromJson(TJson::parse(json));
  EXPECT_EQ(back.Text, text.Text);
  ASSERT_EQ(back.CharFormats.size(), 3u);
  for (size_t i = 0; i < letters.size(); i += 997) {
    const TPxCharFormat& was = text.CharFormats[static_cast<size_t>(text.CharFormatIndices[i])];
    const TPxCharFormat& is = back.CharFormats[static_cast<size_t>(back.CharFormatIndices[i])];
    EXPECT_EQ(std::memcmp(&was, &is, sizeof(TPxCharFormat)), 0) << i;
  }

  // A table record no editor makes is damage.
  TJson damaged = ObjectToJson(text);
  TPxCharFormat zero = text.CharFormats[0];
  zero.Height = 0;
  damaged["formats"] = Base64Encode(&zero, sizeof zero);
  damaged["formatIndices"] = TJson::array();
  EXPECT_THROW(ObjectFromJson(damaged), EWorkDamaged);

  // Work kept before, with a record per character, still comes back.
  TPxVObject old;
  old.Kind = pxvkText;
  old.Text = "ab";
  old.CharFormats = {text.CharFormats[1]};
  old.CharFormatIndices = {0, 0};
  TJson earlier = ObjectToJson(old);
  earlier.erase("text");
  earlier.erase("formats");
  const std::vector<uint8_t> block = TextMemoBlock("ab", std::vector<TPxCharFormat>(2, old.CharFormats[0]));
  earlier["textBlock"] = Base64Encode(block.data(), block.size());
  earlier["formatCount"] = 1;
  ExpectSameRecord(old, ObjectFromJson(earlier), "a text kept with a record per character");
}

// Text of every script comes back exactly, each byte with its format.
TEST(WorkManifest, TextInEveryScriptComesBackWithItsFormats) {
  const std::string samples[] = {"Łódź", "Привет", "Αθήνα", "東京", "こんにちは", "\U0001F44D\U0001F3FD",
                                 "\U0001F1F5\U0001F1F1", "\U0001F468\u200D\U0001F469\u200D\U0001F467", "e\u0301",
                                 "مرحبا", "Łódź — 東京 — Привет 😀\nà la ligne"};
  for (const std::string& sample : samples) {
    TPxVObject text;
    text.Kind = pxvkText;
    text.Text = sample;
    text.CharFormats = {Format("Arial", -40, 0, 0, taLeftJustify), Format("Arial", -20, fsBold, 0xFF, taCenter)};
    for (size_t i = 0; i < sample.size(); ++i) text.CharFormatIndices.push_back(static_cast<int32_t>(i * 7 / sample.size() % 2));
    const TPxVObject back = ObjectFromJson(TJson::parse(ObjectToJson(text).dump()));
    EXPECT_EQ(back.Text, text.Text) << sample;
    EXPECT_EQ(back.CharFormatIndices, text.CharFormatIndices) << sample;
  }
  // Text that is not UTF-8 is damage.
  TPxVObject ok;
  ok.Kind = pxvkText;
  ok.Text = "ok";
  TJson damaged = ObjectToJson(ok);
  ASSERT_NO_THROW(ObjectFromJson(damaged));
  damaged["utf8Text"] = std::string("caf\xE9");
  EXPECT_THROW(ObjectFromJson(damaged), EWorkDamaged);
}

// Work kept before held 8-bit text (Windows-1252), as its bytes or in the
// clipboard block with a record per character: it comes back as UTF-8, each
// character's bytes in its format.
TEST(WorkManifest, EightBitTextOfEarlierWorkComesBackAsUtf8) {
  const std::string old = std::string("caf\xE9\n\x80 \x93x\x94", 10);
  const std::string utf8 = "café\n€ “x”";
  const TPxCharFormat plain = Format("Arial", -40, 0, 0, taLeftJustify), bold = Format("Arial", -40, fsBold, 0, 0);
  const std::vector<int32_t> oldIndices{0, 0, 0, 1, 0, 1, 0, 1, 0, 1};
  const std::vector<int32_t> indices{0, 0, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1};
  ASSERT_EQ(indices.size(), utf8.size());

  TPxVObject object;
  object.Kind = pxvkText;
  object.Text = "xy";
  object.CharFormats = {plain, bold};
  object.CharFormatIndices = {0, 1};
  TJson bytes = ObjectToJson(object);
  bytes.erase("utf8Text");
  bytes["text"] = Base64Encode(old.data(), old.size());
  bytes["formatIndices"] = oldIndices;
  const TPxVObject fromBytes = ObjectFromJson(bytes);
  EXPECT_EQ(fromBytes.Text, utf8);
  EXPECT_EQ(fromBytes.CharFormatIndices, indices);

  TJson block = bytes;
  block.erase("text");
  block.erase("formats");
  std::vector<TPxCharFormat> records;
  for (int32_t i : oldIndices) records.push_back(i == 0 ? plain : bold);
  const std::vector<uint8_t> memo = TextMemoBlock(old, records);
  block["textBlock"] = Base64Encode(memo.data(), memo.size());
  block["formatCount"] = 2;
  const TPxVObject fromBlock = ObjectFromJson(block);
  EXPECT_EQ(fromBlock.Text, utf8);
  EXPECT_EQ(fromBlock.CharFormatIndices, indices);
}

TEST(WorkManifest, ObjectsAndRecordsSurviveTheirJson) {
  TPxVObject text;
  text.Kind = pxvkText;
  text.Text = "café\n€ 東京 😀";
  text.Font = TPxLogFont{};
  text.Font->SetFace("Arial");
  text.Font->Height = -33;
  const TPxVObject back = ObjectFromJson(TJson::parse(ObjectToJson(text).dump()));
  ExpectSameRecord(text, back, "text without formats");

  // A picture keeps its crop, one reaching beyond the picture too; without
  // one it names none, and a manifest written before crops reads as whole.
  TPxVObject picture;
  picture.Kind = pxvkPicture;
  picture.Picture = 0;
  for (const TRect crop : {TRect{5, 6, 40, 30}, TRect{-250, 0, 650, 300}}) {
    picture.Crop = crop;
    const TPxVObject cropped = ObjectFromJson(TJson::parse(ObjectToJson(picture).dump()));
    ASSERT_TRUE(cropped.Crop);
    EXPECT_EQ(*cropped.Crop, crop);
  }
  picture.Crop.reset();
  const TJson whole = ObjectToJson(picture);
  EXPECT_FALSE(whole.contains("crop"));
  EXPECT_FALSE(ObjectFromJson(whole).Crop);

  TIOParamsVals params;
  params.FileName = "/tmp/\xFF\xFE.png";
  params.PdfInfoTitle = "Album \x96 2026";
  params.PdfImageCompression = TPdfCompression::PdfJpeg;
  params.GifTranspColor = 0x00ABCDEF;
  EXPECT_TRUE(ParamsFromJson(TJson::parse(ParamsToJson(params).dump())) == params);

  // Plain names of PNG files, or of pictures kept as their own files' bytes.
  for (const char* name : {"../a.png", ".hidden.png", "a/b.png", "a.jpg", "original-.jpg", "original-01ab.toolong",
                           "original-01ab", "original-../a.jpg", "page-0123abc.png", "original-01ab.jpg"})
    EXPECT_EQ(IsKeptImageName(name), std::string(name) == "page-0123abc.png" || std::string(name) == "original-01ab.jpg")
        << name;
}

TEST(WorkManifest, WrongValuesAreDamageNeverACrash) {
  TPxVObject box;
  box.Kind = pxvkBox;
  const TJson good = ObjectToJson(box);
  struct TCase {
    const char* what;
    const char* key;
    TJson value;
  };
  const TCase cases[] = {
      {"a frame of three numbers", "frame", TJson::array({1, 2, 3})},
      {"a kind beyond the last", "kind", 7},
      {"a fraction where a whole number stands", "penWidth", 1.5},
      {"a text where a number stands", "transparency", "opaque"},
      {"a number beyond 32 bits", "picture", 1e12},
      {"a list of texts for points", "curvePoints", TJson::array({"a", "b"})},
      {"half a point", "curvePoints", TJson::array({1, 2, 3})},
      {"a shadow that is no object", "shadow", 5},
      {"a font that is not base64", "font", "not base64!"},
      {"a font of the wrong size", "font", Base64Encode("abc")},
      {"a crop of three numbers", "crop", TJson::array({1, 2, 3})},
      {"a crop holding no pixel", "crop", TJson::array({10, 0, 10, 5})},
      {"a crop turned inside out", "crop", TJson::array({0, 9, 5, 2})},
      {"a crop that is no list", "crop", "all"},
  };
  for (const TCase& c : cases) {
    TJson json = good;
    json[c.key] = c.value;
    EXPECT_THROW(ObjectFromJson(json), EWorkDamaged) << c.what;
  }
  TJson missing = good;
  missing.erase("frame");
  EXPECT_THROW(ObjectFromJson(missing), EWorkDamaged);
  EXPECT_THROW(ObjectFromJson(TJson::array()), EWorkDamaged);
}

TEST(WorkManifest, VersionsAreCheckedBeforeAnythingIsRead) {
  const TJson manifest = WorkToJson(TWork{}, "some-format", 3);
  EXPECT_EQ(ManifestVersion(manifest, "some-format", 1, 3), 3);
  EXPECT_THROW(ManifestVersion(manifest, "some-format", 1, 2), EWorkNewer);
  EXPECT_THROW(ManifestVersion(manifest, "other-format", 1, 3), EWorkDamaged);
  TJson noVersion = manifest;
  noVersion.erase("version");
  EXPECT_THROW(ManifestVersion(noVersion, "some-format", 1, 3), EWorkDamaged);
  EXPECT_THROW(ParseManifest("{\"format\": "), EWorkDamaged);
  EXPECT_THROW(ParseManifest("[1, 2]"), EWorkDamaged);
  // Deep nesting is refused or read, never a crash.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_THROW(ParseManifest(deep), EWorkDamaged);
}

}  // namespace
}  // namespace quill
