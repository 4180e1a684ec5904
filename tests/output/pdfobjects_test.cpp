/*
 * Tests the PDF object classes by writing each one into a TPdfMemoryStream and comparing the text.
 * It covers numbers, literal strings, names, references, booleans, arrays, dictionaries and
 * streams, with data held inline or drawn from a TPxPDFStreamData source, and the buffered output
 * stream. The first Written writes an existing object; the template builds a T from the given
 * arguments and then passes it to the first.
 */
#include "output/pdf/pdfobjects.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>

namespace quill {
namespace {

// Writes the object with WriteTo and returns everything the memory stream has collected.
std::string Written(TPxPDFObject& object) {
  TPdfMemoryStream stream;
  object.WriteTo(stream);
  return std::string(stream.Text());
}

template <typename T, typename... Args>
std::string Written(Args&&... args) {
  T object(std::forward<Args>(args)...);
  return Written(object);
}

TEST(PdfObjects, NumbersInPlainDecimalWithAPointWhateverTheLocale) {
  // A locale with a decimal comma, when the system has one, must not leak in.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // The old locale's name was copied to a std::string above, because the pointer setlocale returns
  // may be overwritten by a later call. If the system has no German locale, this call fails and
  // the current locale stays.
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  // Numbers are written with at most fifteen significant digits, never with an exponent, and with
  // trailing zeros dropped. For example, 1/3 gives fifteen 3s, 1234567890123456789 rounds to
  // 1234567890123460000, 1.5e-7 is written out in full, and -0.0 is written as "0".
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {595, "595"},
      {0, "0"},
      {-0.0, "0"},
      {1234, "1234"},
      {-17, "-17"},
      {26099520, "26099520"},
      {0.5, "0.5"},
      {-2.25, "-2.25"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {123456.789, "123456.789"},
      {1.5e-7, "0.00000015"},
      {1e20, "100000000000000000000"},
      {1234567890123456789.0, "1234567890123460000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Written<TPxPDFNumericObject>(c.value), c.text) << c.value;
  }
  // Restores the locale saved at the start, so later tests format numbers as before.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(PdfObjects, LiteralStringsEscapeExactlyTheEightBytes) {
  // The three bytes "(", ")" and "\" are each preceded by a backslash.
  EXPECT_EQ(Written<TPxPDFStringObject>(std::string("a(b)c\\d")), "(a\\(b\\)c\\\\d)");
  // The five control bytes become the two-character escapes \b, \t, \n, \f and \r, which makes
  // eight escaped bytes in all.
  EXPECT_EQ(Written<TPxPDFStringObject>(std::string("\b\t\n\f\r")), "(\\b\\t\\n\\f\\r)");
  // Every other byte stands as it is: no octal escapes.
  const std::string others("\x00\x01\x0B\x1F #/%<>[]{}\x7F\x80\xE9\xFF", 18);
  // The length of 18 is given when the string is built, so the leading NUL and the bytes after it
  // are all kept. Each of them stands unchanged between the parentheses.
  EXPECT_EQ(Written<TPxPDFStringObject>(others), "(" + others + ")");
  EXPECT_EQ(Written<TPxPDFStringObject>(std::string()), "()");
}

// Bytes 33 ("!") and 126 ("~") stay as they are, while 1, 127, 128 and 255 become "#" followed by
// two uppercase hex digits.
TEST(PdfObjects, NamesWriteBytesOutside33To126AsHashAndTwoHexDigits) {
  EXPECT_EQ(Written<TPxPDFNameObject>(std::string("DeviceRGB")), "/DeviceRGB");
  // A space is byte 32, just below the kept range, so it becomes #20.
  EXPECT_EQ(Written<TPxPDFNameObject>(std::string("A B")), "/A#20B");
  EXPECT_EQ(Written<TPxPDFNameObject>(std::string("\x01\x7F\x80\xFF!~", 6)), "/#01#7F#80#FF!~");
}

TEST(PdfObjects, ReferencesBooleansAndArrays) {
  // The one-argument reference has generation 0.
  EXPECT_EQ(Written<TPxPDFRefObject>(12), "12 0 R");
  EXPECT_EQ(Written<TPxPDFRefObject>(3, 2), "3 2 R");
  EXPECT_EQ(Written<TPxPDFBooleanObject>(true), "true");
  EXPECT_EQ(Written<TPxPDFBooleanObject>(false), "false");

  TPxPDFArrayObject array;
  EXPECT_EQ(Written(array), "[]");
  array.Add(std::make_unique<TPxPDFNumericObject>(0));
  array.Add(std::make_unique<TPxPDFNameObject>("PDF"));
  array.Add(std::make_unique<TPxPDFArrayObject>());
  // Each element is followed by a space, so the array ends in " ]", while an empty array is just
  // "[]".
  EXPECT_EQ(Written(array), "[0 /PDF [] ]");
}

// Insert(i) puts a key before position i. Starting from [Zeta, Alpha], Insert(0) gives [First,
// Zeta, Alpha], Insert(2) gives [First, Zeta, Middle, Alpha], and Insert(99), past the end,
// appends.
TEST(PdfObjects, DictionariesKeepInsertionOrderAndNeverEscapeKeys) {
  TPxPDFDictionaryObject dictionary;
  EXPECT_EQ(Written(dictionary), "<< >>");
  dictionary.Add("Zeta", std::make_unique<TPxPDFNumericObject>(1));
  dictionary.Add("Alpha", std::make_unique<TPxPDFNumericObject>(2));
  dictionary.Insert(0, "First", std::make_unique<TPxPDFNameObject>("X"));
  dictionary.Insert(2, "Middle", std::make_unique<TPxPDFBooleanObject>(true));
  dictionary.Insert(99, "Last", std::make_unique<TPxPDFDictionaryObject>());
  // The key holds a space but is written without the #20 that a name object would get.
  dictionary.Add("A Key", std::make_unique<TPxPDFStringObject>("v"));
  EXPECT_EQ(Written(dictionary),
            "<< /First /X\n/Zeta 1\n/Middle true\n/Alpha 2\n/Last << >>\n/A Key (v)\n>>");
  // Replace keeps the key where it stands: Zeta stays at position 1 with its new value.
  dictionary.Replace("Zeta", std::make_unique<TPxPDFNumericObject>(9));
  EXPECT_EQ(dictionary.Key(1), "Zeta");
  EXPECT_EQ(static_cast<TPxPDFNumericObject*>(dictionary.Find("Zeta"))->Value(), 9);
  EXPECT_EQ(dictionary.Find("Nothing"), nullptr);
}

TEST(PdfObjects, StreamsWriteTheirLengthInPlace) {
  TPxPDFStreamObject empty;
  // With no data, the stream still writes "/Length 0" and a blank line between "stream" and
  // "endstream".
  EXPECT_EQ(Written(empty), "<< /Length 0\n>>\nstream\n\nendstream");

  TPxPDFStreamObject stream;
  stream.Dictionary().Insert(0, "Type", std::make_unique<TPxPDFNameObject>("XObject"));
  stream.Dictionary().Add("Filter", std::make_unique<TPxPDFNameObject>("LZWDecode"));
  stream.SetData(std::string_view("q\nQ"));
  // /Length comes after the entry inserted at 0 and before the one added later, so it holds a
  // place in the dictionary from the start. A line feed follows the data before "endstream".
  EXPECT_EQ(Written(stream),
            "<< /Type /XObject\n/Length 3\n/Filter /LZWDecode\n>>\nstream\nq\nQ\nendstream");
  // Written again after the data changed, the length follows.
  stream.SetData(std::string_view("12345"));
  EXPECT_EQ(Written(stream),
            "<< /Type /XObject\n/Length 5\n/Filter /LZWDecode\n>>\nstream\n12345\nendstream");
}

// Data written on demand, announcing a size it may not keep to.
class TCountedData : public TPxPDFStreamData {
 public:
  TCountedData(uint64_t announced, std::string bytes) : announced_(announced), bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return announced_; }
  void WriteTo(TPdfOutStream& stream) override { stream.Write(bytes_); }

 private:
  uint64_t announced_;
  std::string bytes_;
};

// The length is written from Size before the data, so a source that writes fewer bytes than it
// announced must be refused.
TEST(PdfObjects, StreamsWriteDataFromASourceAndRefuseAWrongLength) {
  TPxPDFStreamObject stream;
  stream.SetData(std::make_unique<TCountedData>(4, "abcd"));
  EXPECT_EQ(stream.DataLength(), 4u);
  EXPECT_EQ(Written(stream), "<< /Length 4\n>>\nstream\nabcd\nendstream");

  stream.SetData(std::make_unique<TCountedData>(4, "abc"));
  TPdfMemoryStream out;
  // Announcing 4 bytes but writing 3 throws std::logic_error.
  EXPECT_THROW(stream.WriteTo(out), std::logic_error);
}

// AddShared makes the object shared, and the containers do not own it, so destroying them at the
// end of the block must leave it alive.
TEST(PdfObjects, ContainersLeaveSharedChildrenAlive) {
  auto shared = std::make_unique<TPxPDFNameObject>("Kept");
  {
    TPxPDFDictionaryObject dictionary;
    TPxPDFArrayObject array;
    dictionary.AddShared("Shared", *shared);
    array.AddShared(*shared);
    EXPECT_TRUE(shared->Shared());
    EXPECT_EQ(Written(dictionary), "<< /Shared /Kept\n>>");
  }
  // Still alive (a sanitizer build reports a use after free otherwise).
  EXPECT_EQ(Written(*shared), "/Kept");
}

// The constructor argument is the starting position: after 4 + (kBufferSize + 5) + 4 bytes,
// Position is 100 plus that total.
TEST(PdfObjects, BufferedStreamsCountEveryByteAndPassLargeWritesThrough) {
  class TCollect : public TPdfBufferedStream {
   public:
    using TPdfBufferedStream::TPdfBufferedStream;
    std::string bytes;
    int puts = 0;

   protected:
    void Put(const void* data, size_t count) override {
      bytes.append(static_cast<const char*>(data), count);
      ++puts;
    }
  };
  TCollect stream(100);
  stream.Write("head");
  const std::string large(TPdfBufferedStream::kBufferSize + 5, 'x');
  // A write larger than the buffer first puts out the buffered "head" and then goes straight
  // through, which makes two Put calls.
  stream.Write(large);
  stream.Write("tail");
  EXPECT_EQ(stream.Position(), 100 + 8 + large.size());
  EXPECT_EQ(stream.bytes, "head" + large);
  EXPECT_EQ(stream.puts, 2);
  // "tail" stays in the buffer until Flush.
  stream.Flush();
  EXPECT_EQ(stream.bytes, "head" + large + "tail");
}

}  // namespace
}  // namespace quill
