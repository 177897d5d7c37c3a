/*
 * Stores and restores the owner's transformation rules as JSON. ToJson writes every field, the
 * rule lists and one boolean per flag; LoadJson reads the same shape back, tolerating raw control
 * characters and reading numbers as text so that amounts keep their digits. ReadData decodes the
 * file from the ANSI code page and falls back to the default flags, and SaveData encodes back into
 * that code page, escaping characters it lacks, before writing.
 */
#include "filter/FilerDescCls.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/AtomicFile.h"
#include "core/CommonFuncs.h"
#include "core/MyComm.h"
#include "core/TextCodec.h"

namespace vistrel {
namespace {

using TJsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void WriteString(TJsonWriter& w, const char* name, const std::string& value) {
  w.Key(name);
  w.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

// Written unquoted as a JSON number with exactly the digits ToString gives; LoadJson reads numbers
// back as text, so the amount never passes through binary floating point.
void WriteCurrency(TJsonWriter& w, const char* name, TCurrency value) {
  std::string text = value.ToString();
  w.Key(name);
  w.RawValue(text.data(), text.size(), rapidjson::kNumberType);
}

void WriteRegExList(TJsonWriter& w, const char* name, const std::vector<tMyRegEx>& list) {
  w.Key(name);
  w.StartArray();
  for (const tMyRegEx& r : list) {
    w.StartObject();
    WriteString(w, "RegExStr", r.RegExStr);
    WriteString(w, "RepStr", r.RepStr);
    w.EndObject();
  }
  w.EndArray();
}

// The text of a scalar member: a string's content or a number's digits (numbers are parsed as
// text); empty when the member is missing or of another kind.
std::string ScalarText(const rapidjson::Value& obj, const char* name) {
  auto it = obj.FindMember(name);
  // Numbers count as strings here because LoadJson parses with kParseNumbersAsStringsFlag; true,
  // false, null, arrays and objects give empty.
  if (it == obj.MemberEnd() || !it->value.IsString()) return {};
  return std::string(it->value.GetString(), it->value.GetStringLength());
}

int IntegerOf(const rapidjson::Value& obj, const char* name) {
  int value = 0;
  // 0 when the member is missing, not a scalar, or text TryStrToInt rejects.
  return TryStrToInt(ScalarText(obj, name), value) ? value : 0;
}

TCurrency CurrencyOf(const rapidjson::Value& obj, const char* name) {
  TCurrency value;
  // A default TCurrency when the text does not parse.
  return TCurrency::TryParse(ScalarText(obj, name), value) ? value : TCurrency{};
}

// Calls `add`(first, second) for each element of the array member that is an object holding
// both named members; other elements are skipped.
template <typename TAdd>
void ReadPairs(const rapidjson::Value& obj, const char* name, const char* first, const char* second,
               TAdd add) {
  auto it = obj.FindMember(name);
  if (it == obj.MemberEnd() || !it->value.IsArray()) return;
  for (const rapidjson::Value& e : it->value.GetArray()) {
    if (!e.IsObject() || !e.HasMember(first) || !e.HasMember(second)) continue;
    add(ScalarText(e, first), ScalarText(e, second));
  }
}

// Hand-edited files carry raw line breaks and tabs inside strings (a description prefix, say);
// they are taken as they stand by escaping them before the strict parser sees them.
std::string EscapeRawControls(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool inString = false, escaped = false;
  static const char kHex[] = "0123456789abcdef";
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (inString && u < 0x20) {
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
      escaped = false;
      continue;
    }
    out += c;
    if (escaped) {
      escaped = false;
    } else if (inString && c == '\\') {
      escaped = true;
    } else if (c == '"') {
      inString = !inString;
    }
  }
  return out;
}

// Length of the UTF-8 sequence starting with `lead` (1 for a stray byte).
size_t Utf8Length(unsigned char lead) {
  // Bytes below 0xC0, ASCII and stray continuation bytes, count as one; a lead of 0xE4 gives 3.
  return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

uint32_t CodePointOf(const std::string& ch) {
  auto b = [&](size_t i) { return static_cast<unsigned char>(ch[i]) & 0x3Fu; };
  auto lead = static_cast<unsigned char>(ch[0]);
  // Keeps the lead's payload bits and the low six bits of each continuation byte; e.g. bytes E4 B8
  // 8A give (0x04<<12)|(0x38<<6)|0x0A = 0x4E0A.
  switch (ch.size()) {
    case 2:
      return ((lead & 0x1Fu) << 6) | b(1);
    case 3:
      return ((lead & 0x0Fu) << 12) | (b(1) << 6) | b(2);
    case 4:
      return ((lead & 0x07u) << 18) | (b(1) << 12) | (b(2) << 6) | b(3);
    default:
      return lead;
  }
}

void AppendUnicodeEscape(std::string& out, uint32_t cp) {
  char buf[16];
  if (cp >= 0x10000) {
    cp -= 0x10000;
    std::snprintf(buf, sizeof buf, "\\u%04x\\u%04x", 0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF));
  } else {
    std::snprintf(buf, sizeof buf, "\\u%04x", cp);
  }
  out += buf;
}

// The JSON text in the ANSI code page. Characters the code page lacks (all of them inside
// strings, as the rest of the text is ASCII) are written as \u escapes so they survive the
// round trip. Empty when the code page cannot be used at all.
std::string JsonToAnsi(const std::string& json) {
  std::string ansi = Utf8ToAnsi(json);
  // When the whole text survives the round trip through the code page, it is used as it stands.
  if (AnsiToUtf8(ansi) == json) return ansi;
  std::string kept;
  kept.reserve(json.size() + 64);
  for (size_t i = 0; i < json.size();) {
    // The min keeps a sequence cut short at the end of the text from reading past it.
    size_t n = std::min(Utf8Length(static_cast<unsigned char>(json[i])), json.size() - i);
    std::string ch = json.substr(i, n);
    i += n;
    if (n == 1) {
      kept += ch;
    } else if (AnsiToUtf8(Utf8ToAnsi(ch)) == ch) {
      kept += ch;
    } else {
      AppendUnicodeEscape(kept, CodePointOf(ch));
    }
  }
  return Utf8ToAnsi(kept);
}

}  // namespace

TFilerDescCls::TFilerDescCls(std::string nick, std::vector<tMyItem> myItemList,
                             std::vector<tMyRegEx> myRegExList)
    : FNick(std::move(nick)),
      FMyItemList(std::move(myItemList)),
      FMyRegExList(std::move(myRegExList)) {}

std::string TFilerDescCls::FilerFile() {
  // Without MyComm the bare name is a path relative to the current folder.
  return (MyComm ? MyComm->MySoftPath : std::string()) + kFileName;
}

// Lists, amounts and texts keep their values; only the flags go back to tFilerOptions::Default().
void TFilerDescCls::InitData() { FFilerOption = tFilerOptions::Default(); }

std::string TFilerDescCls::ToJson() const {
  rapidjson::StringBuffer buf;
  TJsonWriter w(buf);
  w.StartObject();
  WriteString(w, "Nick", FNick);
  w.Key("AdjustPriceType");
  w.Int(AdjustPriceType);
  WriteCurrency(w, "AdjustPriceCount", AdjustPriceCount);
  WriteCurrency(w, "AdjustPriceRate", AdjustPriceRate);
  w.Key("ChgCount");
  w.Int(ChgCount);
  WriteString(w, "BeginTitleAdd", BeginTitleAdd);
  WriteString(w, "EndTitleAdd", EndTitleAdd);
  WriteString(w, "BeginAddDesc", BeginAddDesc);
  WriteString(w, "EndAddDesc", EndAddDesc);
  w.Key("MyItemList");
  w.StartArray();
  for (const tMyItem& item : FMyItemList) {
    w.StartObject();
    WriteString(w, "PicUrl", item.PicUrl);
    WriteString(w, "ItemId", item.ItemId);
    w.EndObject();
  }
  w.EndArray();
  WriteRegExList(w, "MyRegExList", FMyRegExList);
  WriteRegExList(w, "RegExTitleKey", RegExTitleKey);
  w.Key("FilerOption");
  w.StartObject();
  // One member per flag, from 0 to kFilerOptionCount - 1, named by FilerOptionName; cleared flags
  // are written as false too.
  for (int n = 0; n < kFilerOptionCount; ++n) {
    auto flag = static_cast<Options>(n);
    w.Key(FilerOptionName(flag));
    w.Bool(FFilerOption.Contains(flag));
  }
  w.EndObject();
  w.EndObject();
  return std::string(buf.GetString(), buf.GetSize());
}

bool TFilerDescCls::LoadJson(const std::string& utf8) {
  rapidjson::Document doc;
  std::string text = EscapeRawControls(utf8);
  doc.Parse<rapidjson::kParseNumbersAsStringsFlag>(text.data(), text.size());
  // Nothing in the object has changed yet when this returns false.
  if (doc.HasParseError() || !doc.IsObject()) return false;

  // Missing scalars become empty or zero rather than keeping the object's older values.
  FNick = ScalarText(doc, "Nick");
  AdjustPriceType = IntegerOf(doc, "AdjustPriceType");
  AdjustPriceCount = CurrencyOf(doc, "AdjustPriceCount");
  AdjustPriceRate = CurrencyOf(doc, "AdjustPriceRate");
  ChgCount = IntegerOf(doc, "ChgCount");
  BeginTitleAdd = ScalarText(doc, "BeginTitleAdd");
  EndTitleAdd = ScalarText(doc, "EndTitleAdd");
  BeginAddDesc = ScalarText(doc, "BeginAddDesc");
  EndAddDesc = ScalarText(doc, "EndAddDesc");

  // The lists are appended to, not replaced: loading twice into one object holds each entry twice.
  ReadPairs(doc, "MyItemList", "PicUrl", "ItemId", [&](std::string pic, std::string id) {
    FMyItemList.push_back({std::move(pic), std::move(id)});
  });
  ReadPairs(doc, "MyRegExList", "RegExStr", "RepStr", [&](std::string re, std::string rep) {
    FMyRegExList.push_back({std::move(re), std::move(rep)});
  });
  ReadPairs(doc, "RegExTitleKey", "RegExStr", "RepStr", [&](std::string re, std::string rep) {
    RegExTitleKey.push_back({std::move(re), std::move(rep)});
  });

  auto opt = doc.FindMember("FilerOption");
  if (opt != doc.MemberEnd() && opt->value.IsObject()) {
    // With the object present, flags start from none and only members that are exactly true set
    // one, so a flag absent from the file is off; without it, the current flags stay.
    FFilerOption = tFilerOptions();
    for (int n = 0; n < kFilerOptionCount; ++n) {
      auto flag = static_cast<Options>(n);
      auto m = opt->value.FindMember(FilerOptionName(flag));
      if (m != opt->value.MemberEnd() && m->value.IsTrue()) FFilerOption.Include(flag);
    }
  }
  return true;
}

bool TFilerDescCls::ReadData(const std::string& fileName) {
  std::string data;
  std::error_code ec;
  // An empty or unmeasurable file is treated like a missing one.
  auto size = std::filesystem::file_size(fileName, ec);
  if (!ec && size > 0 && ReadWholeFile(fileName, data)) {
    std::string utf8 = AnsiToUtf8(data);
    // The file is read as ANSI code page text, the encoding SaveData writes; an empty decoding or
    // text LoadJson rejects falls through to the defaults.
    if (!utf8.empty() && LoadJson(utf8)) return true;
  }
  // Every path that did not load rules ends here; only the flags are reset, the other fields keep
  // what the object held.
  InitData();
  return true;
}

bool TFilerDescCls::SaveData(const std::string& fileName) const {
  std::string ansi = JsonToAnsi(ToJson());
  // An empty encoding is refused, so the file is not replaced by an empty one.
  if (ansi.empty()) return false;
  return WriteFileAtomically(fileName, ansi);
}

}  // namespace vistrel
