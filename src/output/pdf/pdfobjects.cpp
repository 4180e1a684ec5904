/*
 * Serialises PDF objects as text. Number, string and name formatters serve the scalar objects,
 * while array, dictionary and stream writers call WriteTo on their children in order. Dictionaries
 * keep their keys in insertion order, and a stream writes its dictionary with a /Length taken at
 * write time from its bytes or its data source.
 */
#include "output/pdf/pdfobjects.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace quill {

std::string PdfNumberText(double value) {
  if (!std::isfinite(value)) throw std::domain_error("A PDF number must be finite");
  if (value == 0) return "0";  // negative zero included
  char buffer[64];
  // Whole numbers below 10^15 are printed as integers, e.g. 595.0 gives 595.
  if (std::trunc(value) == value && std::fabs(value) < 1e15) {
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(value)).ptr;
    return {buffer, end};
  }
  // Fifteen significant digits, then spelled out without an exponent, which
  // PDF readers do not accept.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                                 std::chars_format::scientific, 14).ptr;
  // Worked example: 0.5 becomes 5.00000000000000e-01; digits trim to 5 and the exponent is -1, so
  // point is 0 and the result is 0.5. Another: 1234.5 gives digits 12345 with point 4, so 1234.5.
  const std::string_view text(buffer, static_cast<size_t>(end - buffer));
  const size_t e = text.find('e');
  const bool negative = text[0] == '-';
  std::string digits;
  for (char c : text.substr(0, e))
    if (c >= '0' && c <= '9') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  const int point = exponent + 1;  // digits before the decimal point
  std::string result = negative ? "-" : "";
  if (point <= 0) {
    result += "0.";
    result.append(static_cast<size_t>(-point), '0');
    result += digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    result += digits;
    result.append(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    result += digits.substr(0, static_cast<size_t>(point));
    result += '.';
    result += digits.substr(static_cast<size_t>(point));
  }
  return result;
}

std::string PdfLiteralString(std::string_view bytes) {
  std::string result = "(";
  for (char c : bytes) {
    switch (c) {
      case '\b': result += "\\b"; break;
      case '\t': result += "\\t"; break;
      case '\n': result += "\\n"; break;
      case '\f': result += "\\f"; break;
      case '\r': result += "\\r"; break;
      case '(': result += "\\("; break;
      case ')': result += "\\)"; break;
      case '\\': result += "\\\\"; break;
      // Other bytes, including non-ASCII ones, are copied unchanged.
      default: result += c;
    }
  }
  result += ')';
  return result;
}

std::string PdfNameText(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string result = "/";
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Printable ASCII is copied as it is; any other byte becomes #XX in uppercase hex, e.g. a
    // space becomes #20.
    if (byte >= 33 && byte <= 126) {
      result += c;
    } else {
      result += '#';
      result += kHex[byte >> 4];
      result += kHex[byte & 15];
    }
  }
  return result;
}

void TPxPDFRefObject::WriteTo(TPdfOutStream& stream) {
  stream.Write(std::to_string(ref_) + ' ' + std::to_string(generation_) + " R");
}

void TPxPDFBooleanObject::WriteTo(TPdfOutStream& stream) {
  stream.Write(value_ ? "true" : "false");
}

void TPxPDFNumericObject::WriteTo(TPdfOutStream& stream) { stream.Write(PdfNumberText(value_)); }

void TPxPDFStringObject::WriteTo(TPdfOutStream& stream) { stream.Write(PdfLiteralString(value_)); }

void TPxPDFNameObject::WriteTo(TPdfOutStream& stream) { stream.Write(PdfNameText(value_)); }

// --- arrays ------------------------------------------------------------------

void TPxPDFArrayObject::WriteTo(TPdfOutStream& stream) {
  stream.Write("[");
  for (auto& item : items_) {
    item->WriteTo(stream);
    // Each item is followed by a space, which gives text such as [/PDF /ImageB ].
    stream.Write(" ");
  }
  stream.Write("]");
}

void TPxPDFArrayObject::Add(std::unique_ptr<TPxPDFObject> object) {
  // The array takes ownership from the unique pointer.
  items_.emplace_back(object.release());
}

void TPxPDFArrayObject::AddShared(TPxPDFObject& object) {
  object.SetShared(true);
  items_.emplace_back(&object);
}

TPxPDFObject* TPxPDFArrayObject::Item(int index) const {
  // An out-of-range index returns null instead of failing.
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

// --- dictionaries --------------------------------------------------------------

void TPxPDFDictionaryObject::WriteTo(TPdfOutStream& stream) {
  stream.Write("<< ");
  for (auto& [key, value] : pairs_) {
    stream.Write("/");
    stream.Write(key);
    stream.Write(" ");
    value->WriteTo(stream);
    // One pair per line, in insertion order.
    stream.Write("\n");
  }
  stream.Write(">>");
}

void TPxPDFDictionaryObject::Add(std::string key, std::unique_ptr<TPxPDFObject> object) {
  pairs_.emplace_back(std::move(key), TPxPDFChild(object.release()));
}

void TPxPDFDictionaryObject::Insert(int index, std::string key,
                                    std::unique_ptr<TPxPDFObject> object) {
  // The index is clamped, so a negative index inserts at the front and a large one appends.
  const auto at = static_cast<size_t>(std::clamp(index, 0, Count()));
  pairs_.emplace(pairs_.begin() + static_cast<std::ptrdiff_t>(at), std::move(key),
                 TPxPDFChild(object.release()));
}

void TPxPDFDictionaryObject::AddShared(std::string key, TPxPDFObject& object) {
  object.SetShared(true);
  pairs_.emplace_back(std::move(key), TPxPDFChild(&object));
}

void TPxPDFDictionaryObject::Replace(const std::string& key, std::unique_ptr<TPxPDFObject> object) {
  for (auto& pair : pairs_) {
    if (pair.first == key) {
      // An existing key keeps its place and gets the new value; otherwise the pair is appended.
      pair.second.reset(object.release());
      return;
    }
  }
  Add(key, std::move(object));
}

TPxPDFObject* TPxPDFDictionaryObject::Find(std::string_view key) const {
  // Linear search that returns the first match, or null when the key is absent.
  for (const auto& pair : pairs_)
    if (pair.first == key) return pair.second.get();
  return nullptr;
}

// --- streams -------------------------------------------------------------------

TPxPDFStreamObject::TPxPDFStreamObject() {
  // The Length placeholder is added at construction so it stays ahead of later keys; WriteTo
  // replaces it in place.
  dictionary_.Add("Length", std::make_unique<TPxPDFNumericObject>(0));
}

void TPxPDFStreamObject::SetData(const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  data_.assign(bytes, bytes + count);
  // Inline bytes and a data source are exclusive: setting one drops the other.
  source_.reset();
}

void TPxPDFStreamObject::SetData(std::unique_ptr<TPxPDFStreamData> source) {
  data_.clear();
  data_.shrink_to_fit();
  source_ = std::move(source);
}

uint64_t TPxPDFStreamObject::DataLength() const {
  return source_ ? source_->Size() : data_.size();
}

void TPxPDFStreamObject::WriteTo(TPdfOutStream& stream) {
  // /Length is recomputed on every write, so it matches the data as it is now.
  dictionary_.Replace("Length",
                      std::make_unique<TPxPDFNumericObject>(static_cast<double>(DataLength())));
  dictionary_.WriteTo(stream);
  stream.Write("\nstream\n");
  if (source_) {
    const uint64_t start = stream.Position();
    source_->WriteTo(stream);
    // A source that writes a different count from its Size would contradict the /Length already
    // written, so it throws.
    if (stream.Position() - start != source_->Size())
      throw std::logic_error("A PDF stream wrote another number of bytes than it announced");
  } else {
    stream.Write(data_.data(), data_.size());
  }
  stream.Write("\nendstream");
}

}  // namespace quill
