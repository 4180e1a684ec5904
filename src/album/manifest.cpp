/*
 * Converts a whole work (its paper, colours, image and page palettes, easel and the objects on
 * them) to and from a JSON manifest. Writers build TJson straight from the records. Readers go
 * through small checked accessors that throw EWorkDamaged on a missing key, a wrong type, a
 * non-whole or out-of-range number, bad base64 or a wrong-sized record. A loaded TWork therefore
 * holds only values inside the ranges stated here. Reading runs ParseManifest, then
 * ManifestVersion, then WorkFromJson, which also checks that selections, handles and picture
 * indices name things already read.
 */
#include "album/manifest.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "common/base64.h"
#include "easel/pxtextcontrol_clipboard.h"

namespace quill {

namespace {

// --- writing values ---------------------------------------------------------------

TJson IntArray(std::span<const int32_t> values) {
  TJson array = TJson::array();
  for (int32_t v : values) array.push_back(v);
  return array;
}

// Views the int vector as int32_t values without copying; this compiles only where int and int32_t
// are the same type.
TJson IntArray(const std::vector<int>& values) {
  return IntArray(std::span<const int32_t>(values.data(), values.size()));
}

// Frames are four numbers in X1, Y1, X2, Y2 order, the order Frame reads them back in.
TJson FrameJson(const TPxVFrame& f) { return TJson::array({f.X1, f.Y1, f.X2, f.Y2}); }

std::string Base64(const void* data, size_t size) { return Base64Encode(data, size); }
std::string Base64(const std::string& bytes) { return Base64Encode(bytes); }

// --- reading values, every one checked ----------------------------------------------

[[noreturn]] void Damaged(const std::string& what) { throw EWorkDamaged(what); }

std::string Quoted(const char* key) { return std::string("\"") + key + "\""; }

// Every reader below starts here, so a non-object parent and a missing key both end in
// EWorkDamaged rather than in a default value.
const TJson& Member(const TJson& object, const char* key) {
  if (!object.is_object()) Damaged("a value that should hold " + Quoted(key) + " is not an object");
  const auto at = object.find(key);
  if (at == object.end()) Damaged(Quoted(key) + " is missing");
  return *at;
}

double Number(const TJson& object, const char* key) {
  const TJson& value = Member(object, key);
  if (!value.is_number()) Damaged(Quoted(key) + " is not a number");
  return value.get<double>();
}

// Reads through double, so integer and floating JSON numbers both arrive here. The negated range
// test also rejects NaN and infinity, and the floor test rejects fractions: with low 0 and high
// 255, the value 255 passes while 256 and 2.5 throw.
int64_t Integer(const TJson& object, const char* key, int64_t low, int64_t high) {
  const double value = Number(object, key);
  if (!(value >= static_cast<double>(low) && value <= static_cast<double>(high)) || std::floor(value) != value)
    Damaged(Quoted(key) + " is out of range");
  return static_cast<int64_t>(value);
}

int32_t Int32(const TJson& o, const char* key) {
  return static_cast<int32_t>(Integer(o, key, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// high defaults to 255, and callers lower it to the last value of an enumeration, so the cast that
// follows only ever sees values from 0 up to that bound.
uint8_t Byte(const TJson& o, const char* key, int high = 255) { return static_cast<uint8_t>(Integer(o, key, 0, high)); }

// Accepts the full unsigned 32-bit range, 0 to 4294967295; TParamsReader also reuses it for every
// uint32_t field.
TColor Colour(const TJson& o, const char* key) {
  return static_cast<TColor>(Integer(o, key, 0, std::numeric_limits<uint32_t>::max()));
}

bool Boolean(const TJson& object, const char* key) {
  const TJson& value = Member(object, key);
  if (!value.is_boolean()) Damaged(Quoted(key) + " is not true or false");
  return value.get<bool>();
}

std::string String(const TJson& object, const char* key) {
  const TJson& value = Member(object, key);
  if (!value.is_string()) Damaged(Quoted(key) + " is not a text");
  return value.get<std::string>();
}

// The field must be a string and must decode as base64; a non-string and a failed decode both
// throw.
std::string Bytes(const TJson& o, const char* key) {
  const std::optional<std::string> decoded = Base64Decode(String(o, key));
  if (!decoded) Damaged(Quoted(key) + " is not base64");
  return *decoded;
}

const TJson& Object(const TJson& object, const char* key) {
  const TJson& value = Member(object, key);
  if (!value.is_object()) Damaged(Quoted(key) + " is not an object");
  return value;
}

const TJson& Array(const TJson& object, const char* key) {
  const TJson& value = Member(object, key);
  if (!value.is_array()) Damaged(Quoted(key) + " is not a list");
  return value;
}

// A non-number becomes NaN so that the single test below rejects it together with fractions and
// values outside int32_t.
int32_t ArrayInt(const TJson& value) {
  const double d = value.is_number() ? value.get<double>() : std::nan("");
  if (!value.is_number() || std::floor(d) != d || d < std::numeric_limits<int32_t>::min() ||
      d > std::numeric_limits<int32_t>::max())
    Damaged("a list holds something other than a whole number");
  return static_cast<int32_t>(d);
}

// Checks each element in turn, so one bad element fails the whole list; an empty list gives an
// empty vector.
std::vector<int32_t> IntList(const TJson& o, const char* key) {
  std::vector<int32_t> values;
  for (const TJson& v : Array(o, key)) values.push_back(ArrayInt(v));
  return values;
}

// Exactly four whole numbers, taken in the order FrameJson writes them.
TPxVFrame Frame(const TJson& o, const char* key) {
  const std::vector<int32_t> v = IntList(o, key);
  if (v.size() != 4) Damaged(Quoted(key) + " is not four numbers");
  return TPxVFrame{v[0], v[1], v[2], v[3]};
}

// Rebuilds a record by copying its decoded bytes; any byte count other than sizeof(T) is rejected
// instead of being read in part.
template <typename T>
T Record(const TJson& o, const char* key) {
  const std::string bytes = Bytes(o, key);
  if (bytes.size() != sizeof(T)) Damaged(Quoted(key) + " has the wrong size");
  T record;
  std::memcpy(&record, bytes.data(), sizeof(T));
  return record;
}

// --- text -------------------------------------------------------------------------

// Text as its bytes, the format index of each character and the table of
// formats once, whatever the length of the text. Entries no character uses
// (an open editor may hold some) are left out when every index names an
// entry, keeping the others in their order.
void TextToJson(const TPxVObject& o, TJson& json) {
  // A text that is absent is written as null, which TextFromJson turns back into an empty
  // optional.
  if (!o.Text) {
    json["text"] = nullptr;
    return;
  }
  std::vector<int32_t> indices = o.CharFormatIndices;
  std::vector<TPxCharFormat> table = o.CharFormats;
  // all_of is true for an empty index list, so a text with no characters ends up writing an empty
  // format table.
  const bool named = std::all_of(indices.begin(), indices.end(), [&](int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < table.size();
  });
  if (named) {
    // Marks used entries with 0, then numbers them in table order. With a table of 4 and indices
    // {2,0,2}, the marks become {0,-1,0,-1}, entry 0 maps to 0 and entry 2 to 1, and the indices
    // become {1,0,1} over a table of two.
    std::vector<int32_t> newIndex(table.size(), -1);
    for (int32_t index : indices) newIndex[static_cast<size_t>(index)] = 0;
    std::vector<TPxCharFormat> used;
    for (size_t i = 0; i < table.size(); ++i)
      if (newIndex[i] == 0) {
        newIndex[i] = static_cast<int32_t>(used.size());
        used.push_back(table[i]);
      }
    for (int32_t& index : indices) index = newIndex[static_cast<size_t>(index)];
    table = std::move(used);
  }
  // All three keys are written together; the reader needs text, formatIndices and formats as a
  // set.
  json["text"] = Base64(*o.Text);
  json["formatIndices"] = IntArray(indices);
  json["formats"] = Base64(table.data(), table.size() * sizeof(TPxCharFormat));
}

// A textBlock key takes precedence over every other text key. Without it, "text" must be present,
// either as null or as base64.
void TextFromJson(const TJson& json, TPxVObject& o) {
  // Work kept before held the text with a format record per character, in
  // the editor's clipboard block.
  if (json.contains("textBlock")) {
    const std::string bytes = Bytes(json, "textBlock");
    const auto memo = ParseTextMemoBlock(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (!memo) Damaged("a text block is damaged");
    const std::vector<int32_t> indices = IntList(json, "formatIndices");
    // formatCount, from 0 to 16777216, sizes the rebuilt table before any index is checked against
    // it.
    const int64_t count = Integer(json, "formatCount", 0, 1 << 24);
    // The old form holds one format index per character, so the two counts must match exactly.
    if (indices.size() != memo->Text.size()) Damaged("a text's formats do not match it");
    std::vector<TPxCharFormat> table(static_cast<size_t>(count));
    std::vector<bool> filled(table.size(), false);
    for (size_t i = 0; i < indices.size(); ++i) {
      const int32_t index = indices[i];
      if (index < 0 || index >= count) Damaged("a text's format index is out of range");
      // Characters that share an index must carry byte-identical format records. For example, if
      // characters 0 and 5 both name index 1 but their records differ in any byte, the text is
      // rejected.
      if (filled[index] && std::memcmp(&table[index], &memo->Formats[i], sizeof(TPxCharFormat)) != 0)
        Damaged("a text's formats contradict each other");
      table[index] = memo->Formats[i];
      filled[index] = true;
    }
    // Every slot must be named by some character. A formatCount of 3 whose indices use only 0 and
    // 2 is rejected, and a count of 0 passes only for an empty text.
    for (bool f : filled)
      if (!f) Damaged("a text's format table has a gap");
    o.Text = memo->Text;
    o.CharFormatIndices = indices;
    o.CharFormats = std::move(table);
    return;
  }
  // A null text leaves CharFormatIndices and CharFormats as they were in o.
  if (Member(json, "text").is_null()) {
    o.Text.reset();
    return;
  }
  o.Text = Bytes(json, "text");
  o.CharFormatIndices = IntList(json, "formatIndices");
  const std::string table = Bytes(json, "formats");
  // The table must be a whole number of TPxCharFormat records, since it is copied back byte for
  // byte.
  if (table.size() % sizeof(TPxCharFormat) != 0) Damaged("a format table is damaged");
  o.CharFormats.resize(table.size() / sizeof(TPxCharFormat));
  if (!table.empty()) std::memcpy(o.CharFormats.data(), table.data(), table.size());
  // Each copied record must pass SaneCharFormat before the object is accepted.
  for (const TPxCharFormat& format : o.CharFormats)
    if (!SaneCharFormat(format)) Damaged("a text's format is damaged");
}

// --- palettes ----------------------------------------------------------------------

TJson CaptionToJson(const TWorkCaption& c) {
  return TJson{{"text", c.Text}, {"background", c.Background}, {"style", c.Style}};
}

TWorkCaption CaptionFromJson(const TJson& o) {
  TWorkCaption c;
  c.Text = String(o, "text");
  c.Background = Colour(o, "background");
  // The style is read as 0 through bsDiagCross before it is cast to the enumeration.
  c.Style = static_cast<TBrushStyle>(Byte(o, "style", bsDiagCross));
  return c;
}

// Writes into the caller's object rather than a nested one, so paper keys sit beside the other
// keys both at the manifest's top level and in each page source, which is where PaperFromJson
// looks for them.
void PaperToJson(const TWorkPaper& p, TJson& json) {
  json["printer"] = p.PrinterName;
  json["paperId"] = p.PaperId;
  json["paperMillimetres"] = TJson::array({p.Millimetres.Width, p.Millimetres.Height});
  json["landscape"] = p.Landscape;
  json["pageWidth"] = p.PageWidth;
  json["pageHeight"] = p.PageHeight;
}

// The paper as the page setup keeps it: its id, its size, the orientation,
// and the page in hundredths of a millimetre (at most 2 m a side: 20000 ×
// 20000 page pixels).
TWorkPaper PaperFromJson(const TJson& json) {
  TWorkPaper p;
  p.PrinterName = String(json, "printer");
  // Paper ids are accepted from 0 to 1000.
  p.PaperId = static_cast<int>(Integer(json, "paperId", 0, 1000));
  const TJson& paper = Array(json, "paperMillimetres");
  // The sizes stay floating point. Each must lie from 1 to 20000, and the negated test also
  // rejects NaN.
  if (paper.size() != 2 || !paper[0].is_number() || !paper[1].is_number()) Damaged("the paper size is damaged");
  p.Millimetres = TPaperMillimetres{paper[0].get<double>(), paper[1].get<double>()};
  if (!(p.Millimetres.Width >= 1 && p.Millimetres.Width <= 20000 && p.Millimetres.Height >= 1 &&
        p.Millimetres.Height <= 20000))
    Damaged("the paper size is out of range");
  p.Landscape = Boolean(json, "landscape");
  // Page width and height are each whole numbers from 10 to 200000.
  p.PageWidth = static_cast<int>(Integer(json, "pageWidth", 10, 200000));
  p.PageHeight = static_cast<int>(Integer(json, "pageHeight", 10, 200000));
  return p;
}

TJson SourceToJson(const TWorkPageSource& s) {
  TJson objects = TJson::array();
  for (const TPxVObject& o : s.Objects) objects.push_back(ObjectToJson(o));
  TJson json{{"pageColor", s.PageColor}, {"shown", s.Shown}, {"objects", std::move(objects)}};
  // antialias is written only when set, and SourceFromJson reads it only when present, so an unset
  // value round-trips as unset.
  if (s.Antialias) json["antialias"] = *s.Antialias;
  PaperToJson(s.Paper, json);
  return json;
}

TWorkPageSource SourceFromJson(const TJson& json) {
  TWorkPageSource s;
  // Reads the paper keys from the source object itself, matching where PaperToJson put them.
  s.Paper = PaperFromJson(json);
  s.PageColor = Colour(json, "pageColor");
  // Shown may range from -1 to 16777216 here; WorkFromJson later narrows it to the easel's
  // pictures list.
  s.Shown = static_cast<int>(Integer(json, "shown", -1, 1 << 24));
  for (const TJson& v : Array(json, "objects")) {
    if (!v.is_object()) Damaged("an object of a page is not an object");
    s.Objects.push_back(ObjectFromJson(v));
  }
  // The presence of antialias also marks the page as drawable for PaletteFromJson.
  if (json.contains("antialias")) s.Antialias = Boolean(json, "antialias");
  return s;
}

TJson PaletteToJson(const TWorkPalette& palette) {
  TJson entries = TJson::array();
  for (const TWorkEntry& e : palette.Entries) {
    TJson entry{{"file", e.File},
                {"width", e.Width},
                {"height", e.Height},
                {"top", CaptionToJson(e.Top)},
                {"bottom", CaptionToJson(e.Bottom)},
                {"info", CaptionToJson(e.Info)},
                {"params", ParamsToJson(e.Params)},
                {"background", e.Background},
                {"delay", e.Delay}};
    if (e.Source) entry["source"] = SourceToJson(*e.Source);
    entries.push_back(std::move(entry));
  }
  // Selection holds entry indices and current holds one index, both checked against the entry
  // count on reading.
  return TJson{{"entries", std::move(entries)}, {"selection", IntArray(palette.Selection)}, {"current", palette.Current}};
}

// Reads one selection element and requires it to index an entry of this palette.
int EntryIndex(const TJson& value, size_t count) {
  const int32_t index = ArrayInt(value);
  if (index < 0 || static_cast<size_t>(index) >= count) Damaged("a selection names no entry");
  return index;
}

// mayBeEmpty lets only the empty name through; any other name still has to pass isImageName.
std::string ImageName(const TJson& o, const char* key, const TImageNameCheck& isImageName, bool mayBeEmpty = false) {
  std::string name = String(o, key);
  if (mayBeEmpty && name.empty()) return name;
  if (!isImageName(name)) Damaged("\"" + name + "\" is not an image of the work");
  return name;
}

// Serves both the images and the pages palettes under the same rules.
TWorkPalette PaletteFromJson(const TJson& json, const TManifestRules& rules) {
  TWorkPalette palette;
  for (const TJson& o : Array(json, "entries")) {
    if (!o.is_object()) Damaged("an entry is not an object");
    TWorkEntry e;
    // A page drawn again from its objects keeps no image of its own.
    const bool drawable = o.contains("source") && Object(o, "source").contains("antialias");
    // An empty file name is allowed only when rules.PagesMayBeDrawn is set and the entry's source
    // has antialias. An entry whose source lacks antialias must still name an image.
    e.File = ImageName(o, "file", rules.IsImageName, rules.PagesMayBeDrawn && drawable);
    // Width and height are each from 1 to 1048576.
    e.Width = static_cast<int>(Integer(o, "width", 1, 1 << 20));
    e.Height = static_cast<int>(Integer(o, "height", 1, 1 << 20));
    e.Top = CaptionFromJson(Object(o, "top"));
    e.Bottom = CaptionFromJson(Object(o, "bottom"));
    e.Info = CaptionFromJson(Object(o, "info"));
    e.Params = ParamsFromJson(Object(o, "params"));
    e.Background = Colour(o, "background");
    e.Delay = Int32(o, "delay");
    // The source is optional; Object throws if it is present but is not an object.
    if (o.contains("source")) e.Source = SourceFromJson(Object(o, "source"));
    palette.Entries.push_back(std::move(e));
  }
  // Read after all entries, since EntryIndex needs their final count.
  for (const TJson& v : Array(json, "selection")) palette.Selection.push_back(EntryIndex(v, palette.Entries.size()));
  // Current may be -1 or an entry index; with no entries, only -1 passes.
  palette.Current = Int32(json, "current");
  if (palette.Current < -1 || palette.Current >= static_cast<int>(palette.Entries.size()))
    Damaged("the current entry is out of range");
  return palette;
}

// --- the easel ---------------------------------------------------------------------

TJson EaselToJson(const TWorkEasel& easel) {
  // Each object carries its handle as an extra key; ObjectFromJson reads keys by name and does not
  // look at it.
  TJson objects = TJson::array();
  for (const TWorkObject& o : easel.Objects) {
    TJson json = ObjectToJson(o.Record);
    json["handle"] = o.Handle;
    objects.push_back(std::move(json));
  }
  return TJson{{"page", easel.PageFile},
               {"pictures", easel.Pictures},
               {"template", ObjectToJson(easel.Template)},
               {"objects", std::move(objects)},
               {"selection", IntArray(easel.Selection)},
               {"tool", easel.Tool},
               {"toolButton", easel.ToolButton},
               {"antialias", easel.Antialias}};
}

TWorkEasel EaselFromJson(const TJson& json, const TManifestRules& rules) {
  const TImageNameCheck& isImageName = rules.IsImageName;
  TWorkEasel easel;
  // The page file may be empty only when rules.PagesMayBeDrawn is set.
  easel.PageFile = ImageName(json, "page", isImageName, rules.PagesMayBeDrawn);
  for (const TJson& v : Array(json, "pictures")) {
    if (!v.is_string() || !isImageName(v.get<std::string>())) Damaged("a picture is not an image of the work");
    easel.Pictures.push_back(v.get<std::string>());
  }
  // Uses the count of pictures already read, so it must run after the pictures loop. -1 passes as
  // well as any index into the list.
  const auto checkPicture = [&](const TPxVObject& o) {
    if (o.Picture < -1 || o.Picture >= static_cast<int>(easel.Pictures.size()))
      Damaged("an object names a picture that is not kept");
  };
  easel.Template = ObjectFromJson(Object(json, "template"));
  checkPicture(easel.Template);
  std::vector<int> handles;
  for (const TJson& v : Array(json, "objects")) {
    if (!v.is_object()) Damaged("an object is not an object");
    TWorkObject o;
    // Handles run from 0 to 1048575. A linear search over earlier handles refuses repeats, so the
    // loop is quadratic in the object count.
    o.Handle = static_cast<int>(Integer(v, "handle", 0, (1 << 20) - 1));
    o.Record = ObjectFromJson(v);
    checkPicture(o.Record);
    if (std::find(handles.begin(), handles.end(), o.Handle) != handles.end()) Damaged("two objects share a handle");
    handles.push_back(o.Handle);
    easel.Objects.push_back(std::move(o));
  }
  // Read after every object, since each selected handle must match one of them.
  for (const TJson& v : Array(json, "selection")) {
    const int32_t h = ArrayInt(v);
    if (std::find(handles.begin(), handles.end(), h) == handles.end()) Damaged("the selection names no object");
    easel.Selection.push_back(h);
  }
  easel.Tool = static_cast<uint32_t>(Integer(json, "tool", 0, std::numeric_limits<uint32_t>::max()));
  // Only these seven tool values are accepted; every other value in the uint32_t range throws.
  switch (easel.Tool) {
    case 0: case 4: case 8: case 16: case 128: case 1024: case 4096: break;
    default: Damaged("the tool is unknown");
  }
  easel.ToolButton = String(json, "toolButton");
  easel.Antialias = Boolean(json, "antialias");
  return easel;
}

}  // namespace

// --- objects -------------------------------------------------------------------------

TJson ObjectToJson(const TPxVObject& o) {
  // Every key is written unconditionally except crop. font holds the raw bytes of a TPxLogFont, or
  // null when there is none.
  TJson json{
      {"frame", FrameJson(o.Frame)},
      {"kind", o.Kind},
      {"transparency", o.Transparency},
      {"aspectRatio", o.AspectRatio},
      {"penColor", o.PenColor},
      {"penStyle", o.PenStyle},
      {"penWidth", o.PenWidth},
      {"brushColor", o.BrushColor},
      {"brushStyle", o.BrushStyle},
      {"highlight", o.Highlight},
      {"picture", o.Picture},
      {"font", o.Font ? TJson(Base64(&*o.Font, sizeof(TPxLogFont))) : TJson(nullptr)},
      {"textAlignment", o.TextAlignment},
      {"textAutoGrow", o.TextAutoGrow},
      {"textLockFont", o.TextLockFont},
      {"textEditable", o.TextEditable},
      {"extraLineSpacing", o.ExtraLineSpacing},
      {"textBorderColor", o.TextBorderColor},
      {"textBorderStyle", o.TextBorderStyle},
      {"fixedLineHeight", o.FixedLineHeight},
      {"textMargins", TJson::array({o.TextMargins[0], o.TextMargins[1], o.TextMargins[2], o.TextMargins[3]})},
      {"textCharBrushStyle", o.TextCharBrushStyle},
      {"style", o.Style},
      {"curveReferenceBox", FrameJson(o.CurveReferenceBox)},
  };
  // Points are flattened into alternating coordinates: (1,2) and (3,4) become [1,2,3,4], and
  // ObjectFromJson pairs them back up.
  TJson points = TJson::array();
  for (const TPoint& p : o.CurvePoints) {
    points.push_back(p.X);
    points.push_back(p.Y);
  }
  json["curvePoints"] = std::move(points);
  // Only a cropped picture names its crop: work kept before crops existed
  // reads as it always did, and reads back whole.
  if (o.Crop) json["crop"] = TJson::array({o.Crop->Left, o.Crop->Top, o.Crop->Right, o.Crop->Bottom});
  const TPxVSoftShadow& s = o.SoftShadow;
  const TRGB c = s.ShadowColor();
  // The shadow colour is kept as a list of blue, green, red.
  json["shadow"] = TJson{{"enabled", s.Enabled()},
                         {"radius", s.Radius()},
                         {"offsetX", s.OffsetX()},
                         {"offsetY", s.OffsetY()},
                         {"intensity", s.Intensity()},
                         {"color", TJson::array({c.b, c.g, c.r})}};
  // Text keys go in last; TextToJson adds them to the same object.
  TextToJson(o, json);
  return json;
}

// Reads keys in the order the writer emits them. Every key but crop is required, and the text goes
// through TextFromJson last. Picture is only range-checked by the callers, which hold the pictures
// list.
TPxVObject ObjectFromJson(const TJson& json) {
  TPxVObject o;
  o.Frame = Frame(json, "frame");
  // The kind is read as 0 through pxvkText.
  o.Kind = static_cast<TPxVObjectKind>(Byte(json, "kind", pxvkText));
  o.Transparency = Int32(json, "transparency");
  o.AspectRatio = Boolean(json, "aspectRatio");
  o.PenColor = Colour(json, "penColor");
  o.PenStyle = static_cast<TPenStyle>(Byte(json, "penStyle", psInsideFrame));
  o.PenWidth = Int32(json, "penWidth");
  o.BrushColor = Colour(json, "brushColor");
  o.BrushStyle = static_cast<TBrushStyle>(Byte(json, "brushStyle", bsDiagCross));
  o.Highlight = Boolean(json, "highlight");
  o.Picture = Int32(json, "picture");
  // The font key must exist. Null clears the font; anything else must decode to exactly
  // sizeof(TPxLogFont) bytes.
  if (Member(json, "font").is_null())
    o.Font.reset();
  else
    o.Font = Record<TPxLogFont>(json, "font");
  // Text alignment is limited to 0 through 3.
  o.TextAlignment = Byte(json, "textAlignment", 3);
  o.TextAutoGrow = Boolean(json, "textAutoGrow");
  o.TextLockFont = Boolean(json, "textLockFont");
  o.TextEditable = Boolean(json, "textEditable");
  o.ExtraLineSpacing = Int32(json, "extraLineSpacing");
  o.TextBorderColor = Colour(json, "textBorderColor");
  o.TextBorderStyle = static_cast<TPenStyle>(Byte(json, "textBorderStyle", psInsideFrame));
  o.FixedLineHeight = Int32(json, "fixedLineHeight");
  // Margins may be any JSON numbers, fractions included, but there must be exactly four.
  const TJson& margins = Array(json, "textMargins");
  if (margins.size() != 4) Damaged("\"textMargins\" is not four numbers");
  for (size_t i = 0; i < 4; ++i) {
    if (!margins[i].is_number()) Damaged("\"textMargins\" is not four numbers");
    o.TextMargins[i] = margins[i].get<double>();
  }
  o.TextCharBrushStyle = static_cast<TBrushStyle>(Byte(json, "textCharBrushStyle", bsDiagCross));
  o.Style = static_cast<TPxVObjectStyle>(Byte(json, "style", pxvsAll));
  o.CurveReferenceBox = Frame(json, "curveReferenceBox");
  const std::vector<int32_t> points = IntList(json, "curvePoints");
  // An odd count would leave a lone coordinate, so it is rejected.
  if (points.size() % 2 != 0) Damaged("a curve has half a point");
  for (size_t i = 0; i < points.size(); i += 2) o.CurvePoints.push_back(TPoint{points[i], points[i + 1]});
  if (json.contains("crop")) {
    const std::vector<int32_t> crop = IntList(json, "crop");
    if (crop.size() != 4) Damaged("\"crop\" is not four numbers");
    o.Crop = TRect{crop[0], crop[1], crop[2], crop[3]};
    // A crop that TRect::IsEmpty reports as empty is refused.
    if (o.Crop->IsEmpty()) Damaged("a crop holds no pixel");
  }
  const TJson& shadow = Object(json, "shadow");
  o.SoftShadow.SetEnabled(Boolean(shadow, "enabled"));
  const double radius = Number(shadow, "radius");
  // The radius stays floating point, from 0 to 1000; NaN fails the negated test.
  if (!(radius >= 0 && radius <= 1000)) Damaged("a shadow radius is out of range");
  o.SoftShadow.SetRadius(radius);
  o.SoftShadow.SetOffsetX(Int32(shadow, "offsetX"));
  o.SoftShadow.SetOffsetY(Int32(shadow, "offsetY"));
  o.SoftShadow.SetIntensity(Int32(shadow, "intensity"));
  const std::vector<int32_t> colour = IntList(shadow, "color");
  if (colour.size() != 3) Damaged("a shadow colour is not three numbers");
  // Each channel must lie from 0 to 255 before it is narrowed to uint8_t.
  for (int32_t c : colour)
    if (c < 0 || c > 255) Damaged("a shadow colour is out of range");
  o.SoftShadow.SetShadowColor(TRGB{static_cast<uint8_t>(colour[0]), static_cast<uint8_t>(colour[1]), static_cast<uint8_t>(colour[2])});
  TextFromJson(json, o);
  return o;
}

// --- parameter records ------------------------------------------------------------------

namespace {

// Every field of the record once, by name, for both directions.
template <typename Visit>
void VisitParams(TIOParamsVals& p, Visit&& v) {
  // One list drives both the writer and the reader, so keys can't drift between them. A new field
  // needs one line here, and a field of a new type also needs an overload in both TParamsWriter
  // and TParamsReader, or the call will not compile.
  v("fileName", p.FileName);
  v("fileType", p.FileType);
  v("imageIndex", p.ImageIndex);
  v("imageCount", p.ImageCount);
  v("width", p.Width);
  v("height", p.Height);
  v("isNativePixelFormat", p.IsNativePixelFormat);
  v("jpegScale", p.JpegScale);
  v("dpiX", p.DpiX);
  v("dpiY", p.DpiY);
  v("backgroundColor", p.BackgroundColor);
  v("bitsPerSample", p.BitsPerSample);
  v("samplesPerPixel", p.SamplesPerPixel);
  v("jpegQuality", p.JpegQuality);
  v("jpegColorSpace", p.JpegColorSpace);
  v("jpegCromaSubsampling", p.JpegCromaSubsampling);
  v("jpegDCTMethod", p.JpegDCTMethod);
  v("jpegOptimalHuffman", p.JpegOptimalHuffman);
  v("jpegSmooth", p.JpegSmooth);
  v("jpegProgressive", p.JpegProgressive);
  v("jpegMarkers", p.JpegMarkers);
  v("tiffCompression", p.TiffCompression);
  v("tiffPhotometInterpret", p.TiffPhotometInterpret);
  v("tiffImageDescription", p.TiffImageDescription);
  v("pcxVersion", p.PcxVersion);
  v("pcxCompression", p.PcxCompression);
  v("pngInterlaced", p.PngInterlaced);
  v("pngFilter", p.PngFilter);
  v("pngCompression", p.PngCompression);
  v("bmpVersion", p.BmpVersion);
  v("bmpCompression", p.BmpCompression);
  v("gifInterlaced", p.GifInterlaced);
  v("pdfImageCompression", p.PdfImageCompression);
  v("gifVersion", p.GifVersion);
  v("gifTransparent", p.GifTransparent);
  v("gifTranspColor", p.GifTranspColor);
  v("gifAction", p.GifAction);
  v("gifDelayTime", p.GifDelayTime);
  v("gifXPos", p.GifXPos);
  v("gifYPos", p.GifYPos);
  v("pngBackground", p.PngBackground);
  v("pdfMediaWidth", p.PdfMediaWidth);
  v("pdfMediaHeight", p.PdfMediaHeight);
  v("pdfInfoTitle", p.PdfInfoTitle);
  v("pdfInfoAuthor", p.PdfInfoAuthor);
  v("pdfInfoSubject", p.PdfInfoSubject);
  v("pdfInfoKeywords", p.PdfInfoKeywords);
  v("pdfInfoCreator", p.PdfInfoCreator);
  v("pdfInfoProducer", p.PdfInfoProducer);
}

// Strings are kept as base64 of their bytes: file names and PDF fields are
// bytes that need not be UTF-8.
struct TParamsWriter {
  TJson& json;
  void operator()(const char* key, const std::string& s) { json[key] = Base64(s); }
  void operator()(const char* key, int32_t v) { json[key] = v; }
  // Unsigned fields are written as plain numbers and read back through Colour's 0 to 4294967295
  // range.
  void operator()(const char* key, uint32_t v) { json[key] = v; }
  void operator()(const char* key, bool v) { json[key] = v; }
  // The enumeration is stored as its integer value.
  void operator()(const char* key, TPdfCompression v) { json[key] = static_cast<int>(v); }
  void operator()(const char* key, const std::vector<TJpegMarker>& markers) {
    TJson array = TJson::array();
    // Each marker keeps its type and its data bytes as base64.
    for (const TJpegMarker& m : markers) array.push_back(TJson{{"type", m.Type}, {"data", Base64(m.Data.data(), m.Data.size())}});
    json[key] = std::move(array);
  }
};

struct TParamsReader {
  const TJson& json;
  // Strings come back from base64, so any byte sequence the writer held round-trips.
  void operator()(const char* key, std::string& s) { s = Bytes(json, key); }
  void operator()(const char* key, int32_t& v) { v = Int32(json, key); }
  void operator()(const char* key, uint32_t& v) { v = Colour(json, key); }
  void operator()(const char* key, bool& v) { v = Boolean(json, key); }
  void operator()(const char* key, TPdfCompression& v) {
    // The compression value is read as 0 through PdfLzw.
    v = static_cast<TPdfCompression>(Byte(json, key, static_cast<int>(TPdfCompression::PdfLzw)));
  }
  void operator()(const char* key, std::vector<TJpegMarker>& markers) {
    // Clears the vector first, so markers already in the record are replaced, not appended to.
    markers.clear();
    for (const TJson& value : Array(json, key)) {
      if (!value.is_object()) Damaged("a JPEG marker is not an object");
      TJpegMarker m;
      // A marker type must fit in one byte, 0 to 255.
      m.Type = Byte(value, "type");
      const std::string data = Bytes(value, "data");
      m.Data.assign(data.begin(), data.end());
      markers.push_back(std::move(m));
    }
  }
};

}  // namespace

TJson ParamsToJson(const TIOParamsVals& params) {
  TJson json = TJson::object();
  // VisitParams takes a non-const reference so that it can also serve the reader, hence the copy.
  TIOParamsVals copy = params;
  VisitParams(copy, TParamsWriter{json});
  return json;
}

TIOParamsVals ParamsFromJson(const TJson& json) {
  // Checked up front so that a non-object fails with a message naming the record instead of its
  // first key.
  if (!json.is_object()) Damaged("a parameter record is not an object");
  TIOParamsVals params;
  VisitParams(params, TParamsReader{json});
  return params;
}

// --- the whole work ------------------------------------------------------------------------

TJson WorkToJson(const TWork& w, std::string_view format, int version) {
  // format and version are the keys ManifestVersion checks before WorkFromJson reads anything
  // else.
  TJson json{
      {"format", format},
      {"version", version},
      {"pageColor", w.PageColor},
      {"brushColor", w.BrushColor},
      {"penColor", w.PenColor},
      {"penWidth", w.PenWidth},
      {"images", PaletteToJson(w.Images)},
      {"pages", PaletteToJson(w.Pages)},
      {"easel", EaselToJson(w.Easel)},
  };
  // Paper keys sit at the top level of the manifest, alongside the keys above.
  PaperToJson(w.Paper, json);
  // The document key is written only when there is a path or unsaved changes; WorkFromJson leaves
  // the defaults when it is absent.
  if (!w.Document.Path.empty() || w.Document.Unsaved)
    json["document"] = TJson{{"path", w.Document.Path}, {"unsaved", w.Document.Unsaved}};
  return json;
}

std::string ManifestText(const TJson& manifest) {
  // Indents with one tab per level and keeps non-ASCII characters unescaped. Invalid UTF-8 is
  // replaced rather than thrown on, which is why byte strings elsewhere are stored as base64.
  return manifest.dump(1, '\t', false, TJson::error_handler_t::replace);
}

TJson ParseManifest(std::string_view text) {
  // The size limit is applied before parsing, so an oversized text is never parsed.
  if (text.size() > kMaxManifestBytes) Damaged("the manifest is too large");
  // With exceptions turned off, a syntax error yields a discarded value instead of throwing.
  TJson json = TJson::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded() || !json.is_object()) Damaged("the manifest is not readable JSON");
  return json;
}

int ManifestVersion(const TJson& json, std::string_view format, int oldest, int newest) {
  // The format name must match exactly.
  const auto name = json.find("format");
  if (name == json.end() || !name->is_string() || name->get<std::string>() != format)
    Damaged("the manifest is not one of " + std::string(format));
  const auto version = json.find("version");
  // A missing or non-numeric version becomes -1, which fails the oldest test below whenever oldest
  // is above -1.
  const double number = version != json.end() && version->is_number() ? version->get<double>() : -1;
  // Checked before the whole-number test, so a value past newest is reported as newer even if it
  // is fractional. With oldest 1 and newest 3, a version of 4 throws EWorkNewer, 2.5 is damaged,
  // and 2 is returned.
  if (number > newest)
    throw EWorkNewer("it was written by a newer version of Quillmere (format " + std::to_string(static_cast<long long>(number)) + ")");
  if (number < oldest || std::floor(number) != number) Damaged("the manifest has no known version");
  return static_cast<int>(number);
}

// The easel is read before the page checks below, because page sources index the easel's pictures
// list.
TWork WorkFromJson(const TJson& json, const TManifestRules& rules) {
  TWork w;
  w.Paper = PaperFromJson(json);
  w.PageColor = Colour(json, "pageColor");
  w.BrushColor = Colour(json, "brushColor");
  w.PenColor = Colour(json, "penColor");
  // Pen width is limited to 1 through 6.
  w.PenWidth = static_cast<int>(Integer(json, "penWidth", 1, 6));
  w.Images = PaletteFromJson(Object(json, "images"), rules);
  w.Pages = PaletteFromJson(Object(json, "pages"), rules);
  w.Easel = EaselFromJson(Object(json, "easel"), rules);
  // Work kept before it knew its document is untitled.
  if (json.contains("document")) {
    const TJson& document = Object(json, "document");
    w.Document.Path = String(document, "path");
    w.Document.Unsaved = Boolean(document, "unsaved");
  }
  // Under rules that forbid it, any page with a source makes the whole work damaged.
  if (!rules.PagesMayKeepObjects)
    for (const TWorkEntry& e : w.Pages.Entries)
      if (e.Source) Damaged("a page of this version keeps objects");
  // The pages' objects name pictures of the one list, as the easel's do.
  const auto checkPicture = [&](int index) {
    if (index < -1 || index >= static_cast<int>(w.Easel.Pictures.size())) Damaged("a page names a picture that is not kept");
  };
  // Each page source's Shown and every object's Picture must be -1 or an index into the easel's
  // pictures.
  for (const TWorkEntry& e : w.Pages.Entries)
    if (e.Source) {
      checkPicture(e.Source->Shown);
      for (const TPxVObject& o : e.Source->Objects) checkPicture(o.Picture);
    }
  return w;
}

}  // namespace quill
