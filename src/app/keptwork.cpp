/*
 * Keeps the program's work as a folder holding a JSON manifest and PNG files. WriteKeptWork fills
 * a new folder beside the target with images, reusing files left by the previous write where it
 * can. It then writes the manifest from KeptWorkToJson last and replaces the target with the new
 * folder; any exception removes that folder. ReadKeptManifest and ReadKeptImage refuse links and
 * read every value through small checked getters, each of which throws EKeptWorkDamaged at the
 * first value that is missing, of the wrong kind or out of range. TKeptWorkPlace finds what to
 * read, sets work aside and clears old unfinished folders.
 */
#include "app/keptwork.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "easel/pxtextcontrol_clipboard.h"
#include "output/pximagewriter.h"
#include "palettes/codecs/pxpngcodec.h"
#include "palettes/pxreadstream.h"
#include "system/atomicfile.h"
#include "system/folderswap.h"

namespace quill {

namespace {

// --- writing values ---------------------------------------------------------------

QJsonArray IntArray(std::span<const int32_t> values) {
  QJsonArray array;
  for (int32_t v : values) array.append(v);
  return array;
}

// Written as [X1, Y1, X2, Y2]; Frame reads it back and accepts only exactly four whole numbers.
QJsonArray FrameJson(const TPxVFrame& f) { return QJsonArray{f.X1, f.Y1, f.X2, f.Y2}; }

// Raw bytes go into JSON as base64 text, and Bytes decodes them strictly.
QString Base64(const void* data, size_t size) {
  return QString::fromLatin1(QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)).toBase64());
}

QString Base64(const std::string& bytes) { return Base64(bytes.data(), bytes.size()); }

// Whether `path` is an entry of the kind `type` (S_IFREG, S_IFDIR) itself,
// not a symbolic link to one.
bool IsPlainEntry(const std::string& path, mode_t type) {
  struct stat info {};
  // lstat does not follow a final symbolic link, so a link reports S_IFLNK and fails the
  // comparison. A path that does not exist fails at lstat.
  return ::lstat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

// --- reading values, every one checked ----------------------------------------------

[[noreturn]] void Damaged(const QString& what) { throw EKeptWorkDamaged(what.toStdString()); }

// Only an absent key is refused here. Null and values of every kind pass through for the typed
// getters to check.
QJsonValue Member(const QJsonObject& object, const char* key) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (value.isUndefined()) Damaged(QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
  return value;
}

double Number(const QJsonObject& object, const char* key) {
  const QJsonValue value = Member(object, key);
  if (!value.isDouble()) Damaged(QStringLiteral("\"%1\" is not a number").arg(QLatin1String(key)));
  return value.toDouble();
}

int64_t Integer(const QJsonObject& object, const char* key, int64_t low, int64_t high) {
  const double value = Number(object, key);
  // Written as a negated test so that NaN, for which every comparison is false, is refused too.
  // The floor test refuses fractions: 3.5 fails and 3.0 passes. A value out of range is refused,
  // never clamped.
  if (!(value >= static_cast<double>(low) && value <= static_cast<double>(high)) || std::floor(value) != value)
    Damaged(QStringLiteral("\"%1\" is out of range").arg(QLatin1String(key)));
  return static_cast<int64_t>(value);
}

int32_t Int32(const QJsonObject& o, const char* key) {
  // A whole number within the int32 range; anything wider or fractional is damage, not a
  // truncation.
  return static_cast<int32_t>(Integer(o, key, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

uint8_t Byte(const QJsonObject& o, const char* key, int high = 255) {
  // Accepts 0 to high. Callers pass an enum's highest accepted value as high, for example
  // bsDiagCross for brush styles, so a stored style cannot exceed it.
  return static_cast<uint8_t>(Integer(o, key, 0, high));
}

TColor Colour(const QJsonObject& o, const char* key) {
  // Colours are written as JSON numbers; a double holds every uint32 value exactly, so the full
  // range comes back unchanged.
  return static_cast<TColor>(Integer(o, key, 0, std::numeric_limits<uint32_t>::max()));
}

bool Boolean(const QJsonObject& object, const char* key) {
  const QJsonValue value = Member(object, key);
  if (!value.isBool()) Damaged(QStringLiteral("\"%1\" is not true or false").arg(QLatin1String(key)));
  return value.toBool();
}

QString String(const QJsonObject& object, const char* key) {
  const QJsonValue value = Member(object, key);
  if (!value.isString()) Damaged(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
  return value.toString();
}

// The JSON string converted to UTF-8 bytes.
std::string Utf8(const QJsonObject& o, const char* key) { return String(o, key).toStdString(); }

QByteArray Bytes(const QJsonObject& o, const char* key) {
  // AbortOnBase64DecodingErrors turns stray characters into a failure rather than skipping them.
  // toLatin1 replaces any character outside Latin-1 with '?', which then fails the decode as well.
  const auto decoded = QByteArray::fromBase64Encoding(String(o, key).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) Damaged(QStringLiteral("\"%1\" is not base64").arg(QLatin1String(key)));
  return *decoded;
}

QJsonObject Object(const QJsonObject& object, const char* key) {
  const QJsonValue value = Member(object, key);
  if (!value.isObject()) Damaged(QStringLiteral("\"%1\" is not an object").arg(QLatin1String(key)));
  return value.toObject();
}

QJsonArray Array(const QJsonObject& object, const char* key) {
  const QJsonValue value = Member(object, key);
  if (!value.isArray()) Damaged(QStringLiteral("\"%1\" is not a list").arg(QLatin1String(key)));
  return value.toArray();
}

int32_t ArrayInt(const QJsonValue& value) {
  // The same checks Integer makes, for list items, which have no key: anything other than a
  // number, a fraction, or a value outside int32 is damage.
  const double d = value.toDouble(std::nan(""));
  if (!value.isDouble() || std::floor(d) != d || d < std::numeric_limits<int32_t>::min() ||
      d > std::numeric_limits<int32_t>::max())
    Damaged(QStringLiteral("a list holds something other than a whole number"));
  return static_cast<int32_t>(d);
}

// Each item goes through ArrayInt, and the first bad item ends the read.
std::vector<int32_t> IntList(const QJsonObject& o, const char* key) {
  std::vector<int32_t> values;
  for (const QJsonValue& v : Array(o, key)) values.push_back(ArrayInt(v));
  return values;
}

TPxVFrame Frame(const QJsonObject& o, const char* key) {
  const std::vector<int32_t> v = IntList(o, key);
  if (v.size() != 4) Damaged(QStringLiteral("\"%1\" is not four numbers").arg(QLatin1String(key)));
  return TPxVFrame{v[0], v[1], v[2], v[3]};
}

template <typename T>
T Record(const QJsonObject& o, const char* key) {
  const QByteArray bytes = Bytes(o, key);
  // Only the byte count is checked; the bytes are then copied into the record unchanged. For
  // example, a TPxLogFont needs exactly sizeof(TPxLogFont) decoded bytes.
  if (bytes.size() != static_cast<qsizetype>(sizeof(T))) Damaged(QStringLiteral("\"%1\" has the wrong size").arg(QLatin1String(key)));
  T record;
  std::memcpy(&record, bytes.constData(), sizeof(T));
  return record;
}

// --- text -------------------------------------------------------------------------

// Text as its bytes, the format index of each character and the table of
// formats once, whatever the length of the text. Entries no character uses
// (an open editor may hold some) are left out when every index names an
// entry, keeping the others in their order.
void TextToJson(const TPxVObject& o, QJsonObject& json) {
  // An object without text is written as JSON null, which TextFromJson turns back into no text.
  if (!o.Text) {
    json[QStringLiteral("text")] = QJsonValue::Null;
    return;
  }
  std::vector<int32_t> indices = o.CharFormatIndices;
  std::vector<TPxCharFormat> table = o.CharFormats;
  // Compaction runs only when every index names an entry of the table; otherwise the indices and
  // the table are written as they are.
  const bool named = std::all_of(indices.begin(), indices.end(), [&](int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < table.size();
  });
  if (named) {
    // newIndex first marks used entries 0 and unused ones -1, and then gives each used entry its
    // new position. Example: a table of 4 entries with indices {2,0,2} gives newIndex {0,-1,1,-1};
    // the indices become {1,0,1} and the table keeps entries 0 and 2.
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
  json[QStringLiteral("text")] = Base64(*o.Text);
  json[QStringLiteral("formatIndices")] = IntArray(indices);
  // The table is written as the raw bytes of its TPxCharFormat records, so reading it needs the
  // same record size and layout.
  json[QStringLiteral("formats")] = Base64(table.data(), table.size() * sizeof(TPxCharFormat));
}

void TextFromJson(const QJsonObject& json, TPxVObject& o) {
  // Work kept before held the text with a format record per character, in
  // the editor's clipboard block.
  if (json.contains(QLatin1String("textBlock"))) {
    // This form holds the text, with one format record per character, inside the parsed block. The
    // format table is rebuilt from formatCount and the per-character indices.
    const QByteArray bytes = Bytes(json, "textBlock");
    const auto memo = ParseTextMemoBlock(std::span(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                   static_cast<size_t>(bytes.size())));
    if (!memo) Damaged(QStringLiteral("a text block is damaged"));
    const std::vector<int32_t> indices = IntList(json, "formatIndices");
    // At most 1 << 24 = 16777216 formats, which bounds the table allocated below.
    const int64_t count = Integer(json, "formatCount", 0, 1 << 24);
    if (indices.size() != memo->Text.size()) Damaged(QStringLiteral("a text's formats do not match it"));
    std::vector<TPxCharFormat> table(static_cast<size_t>(count));
    std::vector<bool> filled(table.size(), false);
    for (size_t i = 0; i < indices.size(); ++i) {
      const int32_t index = indices[i];
      // Each index must be below formatCount.
      if (index < 0 || index >= count) Damaged(QStringLiteral("a text's format index is out of range"));
      // memcmp compares whole records, so two characters sharing an index must carry
      // byte-identical formats.
      if (filled[index] && std::memcmp(&table[index], &memo->Formats[i], sizeof(TPxCharFormat)) != 0)
        Damaged(QStringLiteral("a text's formats contradict each other"));
      table[index] = memo->Formats[i];
      filled[index] = true;
    }
    // Every slot of the table must be used by some character. For example, formatCount 3 with
    // indices {0,2} leaves slot 1 empty and is refused.
    for (bool f : filled)
      if (!f) Damaged(QStringLiteral("a text's format table has a gap"));
    o.Text = memo->Text;
    o.CharFormatIndices = indices;
    o.CharFormats = std::move(table);
    return;
  }
  // In the current form the "text" key is required; a null value means no text.
  const QJsonValue text = Member(json, "text");
  if (text.isNull()) {
    o.Text.reset();
    return;
  }
  o.Text = Bytes(json, "text").toStdString();
  o.CharFormatIndices = IntList(json, "formatIndices");
  const QByteArray table = Bytes(json, "formats");
  // The byte count must be a whole multiple of the record size, so a partial record is damage.
  if (table.size() % static_cast<qsizetype>(sizeof(TPxCharFormat)) != 0) Damaged(QStringLiteral("a format table is damaged"));
  o.CharFormats.resize(static_cast<size_t>(table.size()) / sizeof(TPxCharFormat));
  // Skipped for an empty table, where data() may be null.
  if (!table.isEmpty()) std::memcpy(o.CharFormats.data(), table.constData(), static_cast<size_t>(table.size()));
  // Each record arrived as raw bytes, so each one is checked with SaneCharFormat.
  for (const TPxCharFormat& format : o.CharFormats)
    if (!SaneCharFormat(format)) Damaged(QStringLiteral("a text's format is damaged"));
}

// --- palettes ----------------------------------------------------------------------

QJsonObject CaptionToJson(const TKeptCaption& c) {
  return QJsonObject{{QStringLiteral("text"), QString::fromStdString(c.Text)},
                     {QStringLiteral("background"), static_cast<double>(c.Background)},
                     {QStringLiteral("style"), c.Style}};
}

// The caption's text is the UTF-8 form of its JSON string.
TKeptCaption CaptionFromJson(const QJsonObject& o) {
  TKeptCaption c;
  c.Text = Utf8(o, "text");
  c.Background = Colour(o, "background");
  // The style can go no higher than bsDiagCross.
  c.Style = static_cast<TBrushStyle>(Byte(o, "style", bsDiagCross));
  return c;
}

// Writes a page's source: the printer, paper and page setup, and its objects through ObjectToJson.
// SourceFromJson reads the same keys back.
QJsonObject SourceToJson(const TKeptPageSource& s) {
  QJsonArray objects;
  for (const TPxVObject& o : s.Objects) objects.append(ObjectToJson(o));
  return QJsonObject{{QStringLiteral("printer"), s.PrinterName},
                     {QStringLiteral("paperId"), s.PaperId},
                     {QStringLiteral("paperMillimetres"), QJsonArray{s.PaperMillimetres.width(), s.PaperMillimetres.height()}},
                     {QStringLiteral("landscape"), s.Landscape},
                     {QStringLiteral("pageWidth"), s.PageWidth},
                     {QStringLiteral("pageHeight"), s.PageHeight},
                     {QStringLiteral("pageColor"), static_cast<double>(s.PageColor)},
                     {QStringLiteral("shown"), s.Shown},
                     {QStringLiteral("objects"), objects}};
}

// The paper as the page setup keeps it: its id, its size, the orientation.
void PaperFromJson(const QJsonObject& json, int& paperId, QSizeF& millimetres, bool& landscape) {
  // The paper id must lie between 0 and 1000.
  paperId = static_cast<int>(Integer(json, "paperId", 0, 1000));
  const QJsonArray paper = Array(json, "paperMillimetres");
  if (paper.size() != 2 || !paper[0].isDouble() || !paper[1].isDouble()) Damaged(QStringLiteral("the paper size is damaged"));
  millimetres = QSizeF(paper[0].toDouble(), paper[1].toDouble());
  // Each side must be 1 to 20000 mm. The negated test also refuses a zero or negative size.
  if (!(millimetres.width() >= 1 && millimetres.width() <= 20000 && millimetres.height() >= 1 &&
        millimetres.height() <= 20000))
    Damaged(QStringLiteral("the paper size is out of range"));
  landscape = Boolean(json, "landscape");
}

TKeptPageSource SourceFromJson(const QJsonObject& json) {
  TKeptPageSource s;
  s.PrinterName = String(json, "printer");
  PaperFromJson(json, s.PaperId, s.PaperMillimetres, s.Landscape);
  // 10 to 200000 page pixels a side, the same bounds as the whole work's page.
  s.PageWidth = static_cast<int>(Integer(json, "pageWidth", 10, 200000));
  s.PageHeight = static_cast<int>(Integer(json, "pageHeight", 10, 200000));
  s.PageColor = Colour(json, "pageColor");
  // -1 or a picture index. KeptWorkFromJson checks it against the easel's picture list once that
  // list has been read.
  s.Shown = static_cast<int>(Integer(json, "shown", -1, 1 << 24));
  for (const QJsonValue& v : Array(json, "objects")) {
    if (!v.isObject()) Damaged(QStringLiteral("an object of a page is not an object"));
    s.Objects.push_back(ObjectFromJson(v.toObject()));
  }
  return s;
}

QJsonObject PaletteToJson(const TKeptPalette& palette) {
  QJsonArray entries;
  for (const TKeptEntry& e : palette.Entries) {
    QJsonObject entry{{QStringLiteral("file"), e.File},
                               {QStringLiteral("width"), e.Width},
                               {QStringLiteral("height"), e.Height},
                               {QStringLiteral("top"), CaptionToJson(e.Top)},
                               {QStringLiteral("bottom"), CaptionToJson(e.Bottom)},
                               {QStringLiteral("info"), CaptionToJson(e.Info)},
                               {QStringLiteral("params"), ParamsToJson(e.Params)},
                               {QStringLiteral("background"), static_cast<double>(e.Background)},
                               {QStringLiteral("delay"), e.Delay}};
    // A source is written only when the entry has one, and PaletteFromJson uses contains() to tell
    // whether it is there.
    if (e.Source) entry[QStringLiteral("source")] = SourceToJson(*e.Source);
    entries.append(entry);
  }
  // The selection is copied into a vector of int32_t so IntArray can write it.
  return QJsonObject{{QStringLiteral("entries"), entries},
                     {QStringLiteral("selection"), IntArray(std::vector<int32_t>(palette.Selection.begin(), palette.Selection.end()))},
                     {QStringLiteral("current"), palette.Current}};
}

// A selection index must name one of the entries already read. For that reason the selection is
// read after the entries.
int EntryIndex(const QJsonValue& value, size_t count) {
  const int32_t index = ArrayInt(value);
  if (index < 0 || static_cast<size_t>(index) >= count) Damaged(QStringLiteral("a selection names no entry"));
  return index;
}

QString FileName(const QJsonObject& o, const char* key) {
  const QString name = String(o, key);
  // Only names that IsKeptImageName accepts pass. Such a name has no path separator, so folder +
  // "/" + name stays inside the folder.
  if (!IsKeptImageName(name)) Damaged(QStringLiteral("\"%1\" is not a file of the folder").arg(name));
  return name;
}

// Entries are read first, then the selection, then the current entry, because the last two are
// checked against the number of entries.
TKeptPalette PaletteFromJson(const QJsonObject& json) {
  TKeptPalette palette;
  for (const QJsonValue& value : Array(json, "entries")) {
    if (!value.isObject()) Damaged(QStringLiteral("an entry is not an object"));
    const QJsonObject o = value.toObject();
    TKeptEntry e;
    e.File = FileName(o, "file");
    // 1 to 1 << 20 = 1048576 pixels a side.
    e.Width = static_cast<int>(Integer(o, "width", 1, 1 << 20));
    e.Height = static_cast<int>(Integer(o, "height", 1, 1 << 20));
    e.Top = CaptionFromJson(Object(o, "top"));
    e.Bottom = CaptionFromJson(Object(o, "bottom"));
    e.Info = CaptionFromJson(Object(o, "info"));
    e.Params = ParamsFromJson(Object(o, "params"));
    e.Background = Colour(o, "background");
    e.Delay = Int32(o, "delay");
    if (o.contains(QLatin1String("source"))) e.Source = SourceFromJson(Object(o, "source"));
    palette.Entries.push_back(std::move(e));
  }
  for (const QJsonValue& v : Array(json, "selection")) palette.Selection.push_back(EntryIndex(v, palette.Entries.size()));
  // -1 for no current entry, otherwise an index of the entries.
  palette.Current = Int32(json, "current");
  if (palette.Current < -1 || palette.Current >= static_cast<int>(palette.Entries.size()))
    Damaged(QStringLiteral("the current entry is out of range"));
  return palette;
}

// --- the easel ---------------------------------------------------------------------

QJsonObject EaselToJson(const TKeptEasel& easel) {
  QJsonArray pictures;
  for (const QString& p : easel.Pictures) pictures.append(p);
  QJsonArray objects;
  for (const TKeptObject& o : easel.Objects) {
    QJsonObject json = ObjectToJson(o.Record);
    // The handle is added to the object's ObjectToJson record, and EaselFromJson reads it from the
    // same JSON object.
    json[QStringLiteral("handle")] = o.Handle;
    objects.append(json);
  }
  return QJsonObject{{QStringLiteral("page"), easel.PageFile},
                     {QStringLiteral("pictures"), pictures},
                     {QStringLiteral("template"), ObjectToJson(easel.Template)},
                     {QStringLiteral("objects"), objects},
                     {QStringLiteral("selection"), IntArray(std::vector<int32_t>(easel.Selection.begin(), easel.Selection.end()))},
                     {QStringLiteral("tool"), static_cast<double>(easel.Tool)},
                     {QStringLiteral("toolButton"), easel.ToolButton},
                     {QStringLiteral("antialias"), easel.Antialias}};
}

TKeptEasel EaselFromJson(const QJsonObject& json) {
  TKeptEasel easel;
  // The page image's name passes the same name check as every other image file.
  easel.PageFile = FileName(json, "page");
  for (const QJsonValue& v : Array(json, "pictures")) {
    if (!v.isString() || !IsKeptImageName(v.toString())) Damaged(QStringLiteral("a picture is not a file of the folder"));
    easel.Pictures.push_back(v.toString());
  }
  // Picture -1 means none; any other value must index easel.Pictures. This is why the pictures are
  // read before the template and the objects.
  const auto checkPicture = [&](const TPxVObject& o) {
    if (o.Picture < -1 || o.Picture >= static_cast<int>(easel.Pictures.size()))
      Damaged(QStringLiteral("an object names a picture that is not kept"));
  };
  easel.Template = ObjectFromJson(Object(json, "template"));
  checkPicture(easel.Template);
  // Collects the handles in file order. They are used to find duplicates and to check the
  // selection.
  std::vector<int> handles;
  for (const QJsonValue& v : Array(json, "objects")) {
    if (!v.isObject()) Damaged(QStringLiteral("an object is not an object"));
    TKeptObject o;
    // A handle must lie between 0 and (1 << 20) - 1 and be unique. Uniqueness is checked by a
    // linear search over the handles read so far.
    o.Handle = static_cast<int>(Integer(v.toObject(), "handle", 0, (1 << 20) - 1));
    o.Record = ObjectFromJson(v.toObject());
    checkPicture(o.Record);
    if (std::find(handles.begin(), handles.end(), o.Handle) != handles.end()) Damaged(QStringLiteral("two objects share a handle"));
    handles.push_back(o.Handle);
    easel.Objects.push_back(std::move(o));
  }
  // Each selection entry must be the handle of an object read above, not a position in the list.
  for (const QJsonValue& v : Array(json, "selection")) {
    const int32_t h = ArrayInt(v);
    if (std::find(handles.begin(), handles.end(), h) == handles.end()) Damaged(QStringLiteral("the selection names no object"));
    easel.Selection.push_back(h);
  }
  // Read first as any uint32, so the switch below sees the stored value unchanged.
  easel.Tool = static_cast<uint32_t>(Integer(json, "tool", 0, std::numeric_limits<uint32_t>::max()));
  // Only these seven tool codes are accepted; any other stored value is damage.
  switch (easel.Tool) {
    case 0: case 4: case 8: case 16: case 128: case 1024: case 4096: break;
    default: Damaged(QStringLiteral("the tool is unknown"));
  }
  easel.ToolButton = String(json, "toolButton");
  easel.Antialias = Boolean(json, "antialias");
  return easel;
}

}  // namespace

// --- objects -------------------------------------------------------------------------

QJsonObject ObjectToJson(const TPxVObject& o) {
  // Every field of the object is written under its own key. ObjectFromJson requires every key
  // back, so a field added here needs a matching read there.
  QJsonObject json{
      {QStringLiteral("frame"), FrameJson(o.Frame)},
      {QStringLiteral("kind"), o.Kind},
      {QStringLiteral("transparency"), o.Transparency},
      {QStringLiteral("aspectRatio"), o.AspectRatio},
      {QStringLiteral("penColor"), static_cast<double>(o.PenColor)},
      {QStringLiteral("penStyle"), o.PenStyle},
      {QStringLiteral("penWidth"), o.PenWidth},
      {QStringLiteral("brushColor"), static_cast<double>(o.BrushColor)},
      {QStringLiteral("brushStyle"), o.BrushStyle},
      {QStringLiteral("highlight"), o.Highlight},
      {QStringLiteral("picture"), o.Picture},
      {QStringLiteral("font"), o.Font ? QJsonValue(Base64(&*o.Font, sizeof(TPxLogFont))) : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("textAlignment"), o.TextAlignment},
      {QStringLiteral("textAutoGrow"), o.TextAutoGrow},
      {QStringLiteral("textLockFont"), o.TextLockFont},
      {QStringLiteral("textEditable"), o.TextEditable},
      {QStringLiteral("extraLineSpacing"), o.ExtraLineSpacing},
      {QStringLiteral("textBorderColor"), static_cast<double>(o.TextBorderColor)},
      {QStringLiteral("textBorderStyle"), o.TextBorderStyle},
      {QStringLiteral("fixedLineHeight"), o.FixedLineHeight},
      {QStringLiteral("textMargins"), QJsonArray{o.TextMargins[0], o.TextMargins[1], o.TextMargins[2], o.TextMargins[3]}},
      {QStringLiteral("textCharBrushStyle"), o.TextCharBrushStyle},
      {QStringLiteral("style"), o.Style},
      {QStringLiteral("curveReferenceBox"), FrameJson(o.CurveReferenceBox)},
  };
  // Curve points are flattened to x0, y0, x1, y1, and so on; ObjectFromJson refuses an odd count.
  QJsonArray points;
  for (const TPoint& p : o.CurvePoints) {
    points.append(p.X);
    points.append(p.Y);
  }
  json[QStringLiteral("curvePoints")] = points;
  const TPxVSoftShadow& s = o.SoftShadow;
  const TRGB c = s.ShadowColor();
  // The shadow colour is written as three numbers, and each must be 0 to 255 when read back.
  json[QStringLiteral("shadow")] = QJsonObject{{QStringLiteral("enabled"), s.Enabled()},
                                               {QStringLiteral("radius"), s.Radius()},
                                               {QStringLiteral("offsetX"), s.OffsetX()},
                                               {QStringLiteral("offsetY"), s.OffsetY()},
                                               {QStringLiteral("intensity"), s.Intensity()},
                                               {QStringLiteral("color"), QJsonArray{c.b, c.g, c.r}}};
  TextToJson(o, json);
  return json;
}

TPxVObject ObjectFromJson(const QJsonObject& json) {
  TPxVObject o;
  o.Frame = Frame(json, "frame");
  // The kind can go no higher than pxvkText.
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
  // Null means no font. Otherwise the base64 must decode to exactly one TPxLogFont.
  if (Member(json, "font").isNull())
    o.Font.reset();
  else
    o.Font = Record<TPxLogFont>(json, "font");
  // Alignment 0 to 3.
  o.TextAlignment = Byte(json, "textAlignment", 3);
  o.TextAutoGrow = Boolean(json, "textAutoGrow");
  o.TextLockFont = Boolean(json, "textLockFont");
  o.TextEditable = Boolean(json, "textEditable");
  o.ExtraLineSpacing = Int32(json, "extraLineSpacing");
  o.TextBorderColor = Colour(json, "textBorderColor");
  o.TextBorderStyle = static_cast<TPenStyle>(Byte(json, "textBorderStyle", psInsideFrame));
  o.FixedLineHeight = Int32(json, "fixedLineHeight");
  const QJsonArray margins = Array(json, "textMargins");
  if (margins.size() != 4) Damaged(QStringLiteral("\"textMargins\" is not four numbers"));
  for (int i = 0; i < 4; ++i) {
    if (!margins[i].isDouble()) Damaged(QStringLiteral("\"textMargins\" is not four numbers"));
    // Margins may be fractional, so they are read as plain numbers without the whole-number check.
    o.TextMargins[static_cast<size_t>(i)] = margins[i].toDouble();
  }
  o.TextCharBrushStyle = static_cast<TBrushStyle>(Byte(json, "textCharBrushStyle", bsDiagCross));
  o.Style = static_cast<TPxVObjectStyle>(Byte(json, "style", pxvsAll));
  o.CurveReferenceBox = Frame(json, "curveReferenceBox");
  const std::vector<int32_t> points = IntList(json, "curvePoints");
  if (points.size() % 2 != 0) Damaged(QStringLiteral("a curve has half a point"));
  for (size_t i = 0; i < points.size(); i += 2) o.CurvePoints.push_back(TPoint{points[i], points[i + 1]});
  const QJsonObject shadow = Object(json, "shadow");
  o.SoftShadow.SetEnabled(Boolean(shadow, "enabled"));
  const double radius = Number(shadow, "radius");
  // A radius must be 0 to 1000 inclusive; a value that is not a number has already failed inside
  // Number.
  if (!(radius >= 0 && radius <= 1000)) Damaged(QStringLiteral("a shadow radius is out of range"));
  o.SoftShadow.SetRadius(radius);
  o.SoftShadow.SetOffsetX(Int32(shadow, "offsetX"));
  o.SoftShadow.SetOffsetY(Int32(shadow, "offsetY"));
  o.SoftShadow.SetIntensity(Int32(shadow, "intensity"));
  const std::vector<int32_t> colour = IntList(shadow, "color");
  if (colour.size() != 3) Damaged(QStringLiteral("a shadow colour is not three numbers"));
  for (int32_t c : colour)
    if (c < 0 || c > 255) Damaged(QStringLiteral("a shadow colour is out of range"));
  o.SoftShadow.SetShadowColor(TRGB{static_cast<uint8_t>(colour[0]), static_cast<uint8_t>(colour[1]), static_cast<uint8_t>(colour[2])});
  // Read last. TextFromJson chooses between the older "textBlock" keys and the current "text"
  // keys.
  TextFromJson(json, o);
  return o;
}

// --- parameter records ------------------------------------------------------------------

namespace {

// Every field of the record once, by name, for both directions.
template <typename Visit>
void VisitParams(TIOParamsVals& p, Visit&& v) {
  // One list of keys serves both directions, so the writer and the reader always agree on the
  // names. A field added to TIOParamsVals needs a line here, or it is neither written nor read.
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
  QJsonObject& json;
  // Strings become base64 of their bytes, and the reader turns them back with Bytes.
  void operator()(const char* key, const std::string& s) { json[QLatin1String(key)] = Base64(s); }
  void operator()(const char* key, int32_t v) { json[QLatin1String(key)] = v; }
  // Written as a double so the full uint32 range survives.
  void operator()(const char* key, uint32_t v) { json[QLatin1String(key)] = static_cast<double>(v); }
  void operator()(const char* key, bool v) { json[QLatin1String(key)] = v; }
  void operator()(const char* key, TPdfCompression v) { json[QLatin1String(key)] = static_cast<int>(v); }
  void operator()(const char* key, const std::vector<TJpegMarker>& markers) {
    QJsonArray array;
    for (const TJpegMarker& m : markers)
      array.append(QJsonObject{{QStringLiteral("type"), m.Type}, {QStringLiteral("data"), Base64(m.Data.data(), m.Data.size())}});
    json[QLatin1String(key)] = array;
  }
};

struct TParamsReader {
  const QJsonObject& json;
  void operator()(const char* key, std::string& s) { s = Bytes(json, key).toStdString(); }
  void operator()(const char* key, int32_t& v) { v = Int32(json, key); }
  // uint32 fields are read through Colour, which accepts the whole uint32 range.
  void operator()(const char* key, uint32_t& v) { v = Colour(json, key); }
  void operator()(const char* key, bool& v) { v = Boolean(json, key); }
  void operator()(const char* key, TPdfCompression& v) {
    // Accepts 0 up to the value of PdfLzw.
    v = static_cast<TPdfCompression>(Byte(json, key, static_cast<int>(TPdfCompression::PdfLzw)));
  }
  void operator()(const char* key, std::vector<TJpegMarker>& markers) {
    // Cleared first, so markers already in the default record do not survive the read.
    markers.clear();
    for (const QJsonValue& value : Array(json, key)) {
      if (!value.isObject()) Damaged(QStringLiteral("a JPEG marker is not an object"));
      TJpegMarker m;
      m.Type = Byte(value.toObject(), "type");
      const QByteArray data = Bytes(value.toObject(), "data");
      m.Data.assign(data.begin(), data.end());
      markers.push_back(std::move(m));
    }
  }
};

}  // namespace

QJsonObject ParamsToJson(const TIOParamsVals& params) {
  QJsonObject json;
  // VisitParams takes a non-const record because the reader needs one, so the writer works on a
  // copy.
  TIOParamsVals copy = params;
  VisitParams(copy, TParamsWriter{json});
  return json;
}

TIOParamsVals ParamsFromJson(const QJsonObject& json) {
  TIOParamsVals params;
  VisitParams(params, TParamsReader{json});
  return params;
}

// --- the whole work ------------------------------------------------------------------------

QJsonObject KeptWorkToJson(const TKeptWork& w) {
  // Carries format and version keys, which KeptWorkFromJson checks before it reads any other
  // value.
  return QJsonObject{
      {QStringLiteral("format"), QLatin1String(kKeptWorkFormat)},
      {QStringLiteral("version"), kKeptWorkVersion},
      {QStringLiteral("printer"), w.PrinterName},
      {QStringLiteral("paperId"), w.PaperId},
      {QStringLiteral("paperMillimetres"), QJsonArray{w.PaperMillimetres.width(), w.PaperMillimetres.height()}},
      {QStringLiteral("landscape"), w.Landscape},
      {QStringLiteral("pageWidth"), w.PageWidth},
      {QStringLiteral("pageHeight"), w.PageHeight},
      {QStringLiteral("pageColor"), static_cast<double>(w.PageColor)},
      {QStringLiteral("brushColor"), static_cast<double>(w.BrushColor)},
      {QStringLiteral("penColor"), static_cast<double>(w.PenColor)},
      {QStringLiteral("penWidth"), w.PenWidth},
      {QStringLiteral("images"), PaletteToJson(w.Images)},
      {QStringLiteral("pages"), PaletteToJson(w.Pages)},
      {QStringLiteral("easel"), EaselToJson(w.Easel)},
  };
}

TKeptWork KeptWorkFromJson(const QJsonObject& json) {
  // A missing key gives an undefined value whose string is empty, so a missing format is refused
  // just like a wrong one.
  if (json.value(QLatin1String("format")).toString() != QLatin1String(kKeptWorkFormat))
    Damaged(QStringLiteral("the manifest is not one of kept work"));
  // A missing or non-numeric version gives -1 and ends up refused as damage below.
  const double version = json.value(QLatin1String("version")).toDouble(-1);
  // A newer version throws EKeptWorkNewer rather than the damage exception, so a caller can tell
  // the two cases apart.
  if (version > kKeptWorkVersion)
    throw EKeptWorkNewer(QStringLiteral("the work was kept by a newer version (format %1)").arg(version).toStdString());
  // Only version 1 and kKeptWorkVersion are read; any other value, such as 1.5, is damage.
  if (version != 1 && version != kKeptWorkVersion) Damaged(QStringLiteral("the manifest has no known version"));
  TKeptWork w;
  w.PrinterName = String(json, "printer");
  // The paper and page setup pass the same checks as a page's source.
  PaperFromJson(json, w.PaperId, w.PaperMillimetres, w.Landscape);
  // A page of at most 2 m a side: 20000 × 20000 page pixels.
  w.PageWidth = static_cast<int>(Integer(json, "pageWidth", 10, 200000));
  w.PageHeight = static_cast<int>(Integer(json, "pageHeight", 10, 200000));
  w.PageColor = Colour(json, "pageColor");
  w.BrushColor = Colour(json, "brushColor");
  w.PenColor = Colour(json, "penColor");
  // Pen width 1 to 6.
  w.PenWidth = static_cast<int>(Integer(json, "penWidth", 1, 6));
  w.Images = PaletteFromJson(Object(json, "images"));
  w.Pages = PaletteFromJson(Object(json, "pages"));
  w.Easel = EaselFromJson(Object(json, "easel"));
  // A version-1 manifest may not hold page sources; one that does is damage.
  if (version == 1)
    for (const TKeptEntry& e : w.Pages.Entries)
      if (e.Source) Damaged(QStringLiteral("a page of version 1 keeps objects"));
  // The pages' objects name pictures of the one list, as the easel's do.
  const auto checkPicture = [&](int index) {
    if (index < -1 || index >= static_cast<int>(w.Easel.Pictures.size()))
      Damaged(QStringLiteral("a page names a picture that is not kept"));
  };
  // Page sources are checked only here, after the easel's picture list has been read, because they
  // index that list.
  for (const TKeptEntry& e : w.Pages.Entries)
    if (e.Source) {
      checkPicture(e.Source->Shown);
      for (const TPxVObject& o : e.Source->Objects) checkPicture(o.Picture);
    }
  return w;
}

bool IsKeptImageName(const QString& name) {
  // 5 to 120 characters, ending in ".png" and not starting with a dot. For example,
  // "page-00ff.png" passes, while ".png" (4 characters) and "a/b.png" fail.
  if (name.size() < 5 || name.size() > 120 || name.startsWith(QLatin1Char('.')) || !name.endsWith(QLatin1String(".png")))
    return false;
  // Only digits, ASCII letters, '-', '_' and '.' are allowed.
  for (QChar c : name)
    if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
          c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.')))
      return false;
  return true;
}

// The seed combines the width shifted into the high half, the height in the low bits and the pixel
// format in the top byte, so the same bytes laid out in another shape or format hash differently.
uint64_t PictureHash(const TPxBitmap& picture) {
  // 64-bit words mixed by multiplication; the pixel bytes of each row only,
  // so the padding after them does not count.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(picture.Width()) << 32) ^
               static_cast<uint64_t>(picture.Height()) ^ (static_cast<uint64_t>(picture.PixelFormat()) << 56);
  const auto mix = [&h](uint64_t word) {
    h ^= word;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  };
  const auto rows = [&](const TPxBitmap& b) {
    // Bytes of pixel data per row, rounded up. For example, width 10 gives (10*1+7)/8 = 2 bytes at
    // 1 bit per pixel and 30 bytes at 24 bits.
    const size_t bytes = (static_cast<size_t>(b.Width()) * static_cast<size_t>(b.BitCount()) + 7) / 8;
    for (int y = 0; y < b.Height(); ++y) {
      const uint8_t* row = b.Scanline(y);
      size_t i = 0;
      // Whole 8-byte words are mixed first, and up to 7 leftover bytes follow.
      for (; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, row + i, 8);
        mix(word);
      }
      // The leftover bytes are zero-padded and mixed with the row number shifted up 48 bits, so
      // the row's position also changes the hash.
      uint64_t tail = 0;
      std::memcpy(&tail, row + i, bytes - i);
      mix(tail ^ (static_cast<uint64_t>(y) << 48));
    }
  };
  // An empty picture hashes on its seed alone.
  if (picture.IsEmpty()) return h;
  rows(picture);
  // For 8-bit palette pictures the palette colours are mixed in too, since the same indices with
  // other colours are another picture.
  if (picture.PixelFormat() == pxpf8Palette)
    for (const TRGB& c : picture.Palette()) mix(static_cast<uint64_t>(c.r) | (c.g << 8) | (c.b << 16));
  if (const TPxBitmap* alpha = picture.AlphaChannelOrNull()) {
    // A fixed marker is mixed in before the alpha rows, which separates them from the colour rows.
    mix(0xA1FA);
    rows(*alpha);
  }
  return h;
}

// --- writing ----------------------------------------------------------------------------------

TKeptWork WriteKeptWork(const std::string& target, TKeptSnapshot snapshot, const TKeptImageFetcher& fetch,
                        const std::atomic<bool>* cancel, const std::function<void(int)>& afterImage) {
  // MakePrivateFolder is called on the target's parent before the new folder is made beside the
  // target.
  const std::string parent = QFileInfo(QString::fromStdString(target)).absolutePath().toStdString();
  platform::MakePrivateFolder(parent);
  const std::string folder = platform::MakeFolderBeside(target);
  const auto exists = [](const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); };
  try {
    TKeptWork& work = snapshot.Work;
    int written = 0;
    for (const TKeptImage& image : snapshot.Images) {
      // The cancel flag is checked before each image and once more before the manifest.
      if (cancel != nullptr && cancel->load()) throw EKeptWorkCancelled("The write was given up");
      QString name;
      // Entry images keep the file name their palette entry already holds. Page and picture images
      // are named by their content hash, and that name is written into the easel so the manifest
      // refers to it.
      if (image.Role == TKeptImage::krEntry) {
        TKeptPalette& palette = image.Palette == 0 ? work.Images : work.Pages;
        name = palette.Entries.at(static_cast<size_t>(image.Index)).File;
      } else {
        // The hash is written as 16 hexadecimal digits padded with zeros, giving names such as
        // "picture-" followed by those 16 digits and ".png".
        const QString hash = QStringLiteral("%1").arg(PictureHash(*image.Bitmap), 16, 16, QLatin1Char('0'));
        name = (image.Role == TKeptImage::krPage ? QStringLiteral("page-") : QStringLiteral("picture-")) + hash +
               QStringLiteral(".png");
        if (image.Role == TKeptImage::krPage)
          work.Easel.PageFile = name;
        else
          work.Easel.Pictures.at(static_cast<size_t>(image.Index)) = name;
      }
      // path is inside the new folder; old is the same name inside the target, the folder of the
      // previous write.
      const std::string path = folder + "/" + name.toStdString();
      const std::string old = target + "/" + name.toStdString();
      // A name written once is not written again, for example two equal pictures with the same
      // hash. Such a skip is also left out of the count given to afterImage.
      if (exists(path)) continue;  // the same picture twice
      // A plain file of the same name in the previous folder is linked or copied. If it is absent
      // or that fails, the image is written anew.
      if (IsPlainEntry(old, S_IFREG) && platform::LinkOrCopyFile(old, path)) {
        // Unchanged since the last write.
      } else if (image.Role == TKeptImage::krEntry) {
        TPxBitmap bitmap;
        // The fetcher gets the palette and serial. false means the entry is no longer the one in
        // the snapshot, and the whole write is given up.
        if (!fetch(image.Palette, image.Serial, bitmap)) throw EKeptWorkCancelled("An entry changed while it was kept");
        WriteLosslessPngFile(bitmap, path);
      } else {
        WriteLosslessPngFile(*image.Bitmap, path);
      }
      // afterImage receives the number of images written so far, starting at 1.
      if (afterImage) afterImage(++written);
    }
    if (cancel != nullptr && cancel->load()) throw EKeptWorkCancelled("The write was given up");
    // The manifest is written last, after every image it names is in the folder.
    const QByteArray manifest = QJsonDocument(KeptWorkToJson(work)).toJson(QJsonDocument::Indented);
    // The manifest is written through TAtomicFile and committed.
    platform::TAtomicFile file(folder + "/" + kKeptManifestName);
    file.Write(manifest.constData(), static_cast<size_t>(manifest.size()));
    file.Commit();
    // The folder is synced first, and then ReplaceFolder puts it in the target's place.
    platform::SyncFolder(folder);
    platform::ReplaceFolder(folder, target);
    // Returns the snapshot's work, including the page and picture names set above.
    return std::move(snapshot.Work);
  } catch (...) {
    // On any exception, a cancel included, the half-built folder is removed and the exception is
    // thrown on.
    platform::RemoveFolderTree(folder);
    throw;
  }
}

// --- reading ----------------------------------------------------------------------------------

TKeptWork ReadKeptManifest(const std::string& folder) {
  // Kept work is the program's own folder of plain files: a link, here or
  // inside, could lead anywhere, so the work is refused (and set aside).
  if (!IsPlainEntry(folder, S_IFDIR)) Damaged(QStringLiteral("the kept work is not a folder of its own"));
  if (!IsPlainEntry(folder + "/" + kKeptManifestName, S_IFREG))
    Damaged(QStringLiteral("the manifest is missing or not a plain file"));
  QFile file(QString::fromStdString(folder + "/" + kKeptManifestName));
  if (!file.open(QIODevice::ReadOnly)) Damaged(QStringLiteral("the manifest cannot be read"));
  // A manifest is small; one of more than 256 MiB is not ours.
  if (file.size() > (256 << 20)) Damaged(QStringLiteral("the manifest is too large"));
  QJsonParseError error{};
  // The file is read in full only after the size check above.
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  // Both a parse error and a top-level value that is not an object are refused.
  if (error.error != QJsonParseError::NoError || !document.isObject())
    Damaged(QStringLiteral("the manifest is not readable JSON (%1)").arg(error.errorString()));
  return KeptWorkFromJson(document.object());
}

TPxBitmap ReadKeptImage(const std::string& folder, const QString& name, int width, int height) {
  // The name is checked before it is joined to the folder path.
  if (!IsKeptImageName(name)) Damaged(QStringLiteral("\"%1\" is not a file of the folder").arg(name));
  const std::string path = folder + "/" + name.toStdString();
  if (!IsPlainEntry(path, S_IFREG)) Damaged(QStringLiteral("the image \"%1\" is missing or not a plain file").arg(name));
  // A null stream means the file could not be opened.
  const std::unique_ptr<TPxReadStream> stream = TPxReadStream::OpenFile(path);
  if (!stream) Damaged(QStringLiteral("the image \"%1\" is missing").arg(name));
  TPxBitmap bitmap;
  TIOParamsVals params;
  bool read = false;
  // An exception from the PNG reader counts as a failed read, so every failure ends in
  // EKeptWorkDamaged.
  try {
    read = ReadPng(*stream, bitmap, params);
  } catch (const std::exception&) {
    read = false;
  }
  if (!read || bitmap.IsEmpty()) Damaged(QStringLiteral("the image \"%1\" is damaged").arg(name));
  // A width or height of 0 or less skips that side's check. For example, width 0 and height 600
  // checks only the height.
  if ((width > 0 && bitmap.Width() != width) || (height > 0 && bitmap.Height() != height))
    Damaged(QStringLiteral("the image \"%1\" has the wrong size").arg(name));
  return bitmap;
}

// --- the place -------------------------------------------------------------------------------

TKeptWorkPlace TKeptWorkPlace::UserDefault() {
  // base_ is Qt's writable application data folder for the user.
  return TKeptWorkPlace(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).toStdString());
}

std::string TKeptWorkPlace::Readable() const {
  // Whatever is named "work" is read, a link too, and refused if it is not
  // the program's folder, so that it is set aside rather than overwritten.
  struct stat info {};
  // lstat succeeds for a link or a file too, so anything at Current() is returned.
  if (::lstat(Current().c_str(), &info) == 0) return Current();
  // Only when nothing at all is at Current() is the ".old" folder used, and only if it is a plain
  // folder holding a manifest. Otherwise the result is empty.
  const std::string aside = Current() + ".old";
  if (IsPlainEntry(aside, S_IFDIR) && QFileInfo::exists(QString::fromStdString(aside + "/" + kKeptManifestName)))
    return aside;
  return {};
}

std::string TKeptWorkPlace::SetAside() const {
  const std::string from = Readable();
  if (from.empty()) return {};
  // The stamp has a resolution of seconds. On a clash the suffixes -1 to -99 are tried, allowing
  // 100 names for the same second.
  const std::string stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
  for (int n = 0; n < 100; ++n) {
    const std::string to = base_ + "/work.set-aside-" + stamp + (n == 0 ? "" : "-" + std::to_string(n));
    if (QFileInfo::exists(QString::fromStdString(to))) continue;
    // A failed rename ends the search at once, and the empty result means nothing was moved.
    if (platform::RenameFolder(from, to)) return to;
    break;
  }
  return {};
}

void TKeptWorkPlace::RemoveLeftovers() const {
  // Only folders last modified more than ten minutes (600 seconds) ago are removed.
  const QDateTime tenMinutesAgo = QDateTime::currentDateTime().addSecs(-600);
  for (const std::string& name : platform::FolderNames(base_)) {
    // rfind with position 0 matches only at the start, so this is a prefix test for "work.new-".
    if (name.rfind("work.new-", 0) != 0) continue;
    const QFileInfo info(QString::fromStdString(base_ + "/" + name));
    if (info.isDir() && !info.isSymLink() && info.lastModified() < tenMinutesAgo) platform::RemoveFolderTree(base_ + "/" + name);
  }
}

}  // namespace quill
