#pragma once
// The objects a PDF document is built from, each with its exact written form.
//
// TPxPDFObject is the base; every other class derives from it directly and
// writes itself with WriteTo. Containers (arrays, dictionaries) own their
// children: destroying a container destroys each child whose shared flag is
// clear, and never one whose flag is set (that one belongs to someone else,
// usually the document's object list).
//
// Written forms:
//   reference   "12 0 R"
//   boolean     "true" / "false"
//   number      15 significant digits, plain decimal notation, "." as the
//               separator whatever the locale; integral values without one
//   string      "(" + bytes + ")", escaping only BS TAB LF FF CR ( ) and the
//               backslash
//   name        "/" + bytes, each byte outside 33..126 written as #XX
//   array       "[" + each element followed by a blank + "]"
//   dictionary  "<< " + "/key value" LF per pair, in insertion order, + ">>"
//   stream      dictionary LF "stream" LF data LF "endstream", with /Length
//               set to the data's size first
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output/pdf/pdfstream.h"

namespace quill {

class TPxPDFObject {
 public:
  virtual ~TPxPDFObject() = default;
  TPxPDFObject() = default;
  TPxPDFObject(const TPxPDFObject&) = delete;
  TPxPDFObject& operator=(const TPxPDFObject&) = delete;

  virtual void WriteTo(TPdfOutStream& stream) = 0;

  // The indirect object number; 0 until the document registers the object.
  int32_t ObjectNumber() const { return number_; }
  void SetObjectNumber(int32_t number) { number_ = number; }
  // Where the object's "n 0 obj" line began when it was last written.
  // Kept in 64 bits: a document of large uncompressed pages passes 2 GiB.
  int64_t FileOffset() const { return offset_; }
  void SetFileOffset(int64_t offset) { offset_ = offset; }
  bool Shared() const { return shared_; }
  void SetShared(bool shared) { shared_ = shared; }

 private:
  int32_t number_ = 0;
  int64_t offset_ = 0;
  bool shared_ = false;
};

// Deletes a container's child unless it is shared.
struct TPxPDFChildDeleter {
  void operator()(TPxPDFObject* object) const {
    if (object && !object->Shared()) delete object;
  }
};
using TPxPDFChild = std::unique_ptr<TPxPDFObject, TPxPDFChildDeleter>;

class TPxPDFRefObject : public TPxPDFObject {
 public:
  explicit TPxPDFRefObject(int32_t objectNumber, int32_t generation = 0)
      : ref_(objectNumber), generation_(generation) {}
  explicit TPxPDFRefObject(const TPxPDFObject& target)
      : ref_(target.ObjectNumber()), generation_(0) {}
  void WriteTo(TPdfOutStream& stream) override;
  int32_t RefNumber() const { return ref_; }
  int32_t Generation() const { return generation_; }

 private:
  int32_t ref_;
  int32_t generation_;
};

class TPxPDFBooleanObject : public TPxPDFObject {
 public:
  explicit TPxPDFBooleanObject(bool value) : value_(value) {}
  void WriteTo(TPdfOutStream& stream) override;
  bool Value() const { return value_; }

 private:
  bool value_;
};

class TPxPDFNumericObject : public TPxPDFObject {
 public:
  explicit TPxPDFNumericObject(double value) : value_(value) {}
  void WriteTo(TPdfOutStream& stream) override;
  double Value() const { return value_; }

 private:
  double value_;
};

class TPxPDFStringObject : public TPxPDFObject {
 public:
  explicit TPxPDFStringObject(std::string value) : value_(std::move(value)) {}
  void WriteTo(TPdfOutStream& stream) override;
  const std::string& Value() const { return value_; }

 private:
  std::string value_;
};

class TPxPDFNameObject : public TPxPDFObject {
 public:
  // `value` without the leading slash.
  explicit TPxPDFNameObject(std::string value) : value_(std::move(value)) {}
  void WriteTo(TPdfOutStream& stream) override;
  const std::string& Value() const { return value_; }

 private:
  std::string value_;
};

class TPxPDFArrayObject : public TPxPDFObject {
 public:
  void WriteTo(TPdfOutStream& stream) override;
  // Appends `object`, which the array then owns.
  void Add(std::unique_ptr<TPxPDFObject> object);
  // Appends a shared object; the array does not own it.
  void AddShared(TPxPDFObject& object);
  int Count() const { return static_cast<int>(items_.size()); }
  TPxPDFObject* Item(int index) const;

 private:
  std::vector<TPxPDFChild> items_;
};

class TPxPDFDictionaryObject : public TPxPDFObject {
 public:
  void WriteTo(TPdfOutStream& stream) override;
  // Appends the pair (key, object); keys are written as they stand.
  void Add(std::string key, std::unique_ptr<TPxPDFObject> object);
  // Inserts the pair before position `index` (clamped to 0..Count()).
  void Insert(int index, std::string key, std::unique_ptr<TPxPDFObject> object);
  // Appends a pair whose shared value the dictionary does not own.
  void AddShared(std::string key, TPxPDFObject& object);
  // Gives the pair of `key` a new value in its place, or appends the pair
  // when there is none.
  void Replace(const std::string& key, std::unique_ptr<TPxPDFObject> object);

  int Count() const { return static_cast<int>(pairs_.size()); }
  const std::string& Key(int index) const { return pairs_[static_cast<size_t>(index)].first; }
  TPxPDFObject* Value(int index) const { return pairs_[static_cast<size_t>(index)].second.get(); }
  // The value of `key`, or null.
  TPxPDFObject* Find(std::string_view key) const;

 private:
  std::vector<std::pair<std::string, TPxPDFChild>> pairs_;
};

// Where a stream's bytes come from when they are not kept in the object:
// something that can tell their number up front and write them on demand.
class TPxPDFStreamData {
 public:
  virtual ~TPxPDFStreamData() = default;
  virtual uint64_t Size() const = 0;
  // Writes exactly Size() bytes.
  virtual void WriteTo(TPdfOutStream& stream) = 0;
};

class TPxPDFStreamObject : public TPxPDFObject {
 public:
  // The dictionary starts with the single pair /Length 0.
  TPxPDFStreamObject();
  void WriteTo(TPdfOutStream& stream) override;

  TPxPDFDictionaryObject& Dictionary() { return dictionary_; }
  const TPxPDFDictionaryObject& Dictionary() const { return dictionary_; }

  // Keeps a copy of the bytes.
  void SetData(const void* data, size_t count);
  void SetData(std::string_view text) { SetData(text.data(), text.size()); }
  // Takes its bytes from `source` when written, keeping none in memory.
  void SetData(std::unique_ptr<TPxPDFStreamData> source);

  uint64_t DataLength() const;
  const std::vector<uint8_t>& Data() const { return data_; }

 private:
  TPxPDFDictionaryObject dictionary_;
  std::vector<uint8_t> data_;
  std::unique_ptr<TPxPDFStreamData> source_;
};

// The written forms of single values, for callers that write them directly.
std::string PdfNumberText(double value);
std::string PdfLiteralString(std::string_view bytes);
std::string PdfNameText(std::string_view bytes);

}  // namespace quill
