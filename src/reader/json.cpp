/*
 * Parses JSON text into JsonValue trees and builds JSON text with JsonWriter. Parser is a
 * recursive-descent reader over one string_view and one index: each method starts at the character
 * that chose it, moves i_ past what it read, and returns false on any malformed input. A failure
 * anywhere makes Document return nothing, so no partial value leaves the parser. Nesting depth
 * grows by one per container and is checked before each value is read. JsonWriter appends to one
 * string and keeps a stack of per-container flags, plus a flag set after a key, to decide where
 * commas go.
 */
#include "reader/json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/utf8.h"

namespace nobaru::reader {

namespace {

// The As* accessors return references to these when the value is of another kind, so the reference
// stays valid after the call.
const std::string kEmptyString;
const JsonValue::Array kEmptyArray;
const JsonValue::Object kEmptyObject;

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  // Whitespace may follow the value but nothing else may: for "1 2", Value reads 1, SkipSpace
  // stops at '2', and i_ is short of the end, so the text is refused.
  std::optional<JsonValue> Document() {
    JsonValue v;
    if (!Value(v, 0)) return std::nullopt;
    SkipSpace();
    if (i_ != s_.size()) return std::nullopt;
    return v;
  }

 private:
  void SkipSpace() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
      ++i_;
  }

  // substr clamps at the end, so a cut-off tail such as "tr" fails the comparison instead of
  // reading past the text.
  bool Literal(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  bool Value(JsonValue& out, int depth) {
    // The top value is at depth 0 and each container passes depth + 1 to its members, so a value
    // at depth 64 is still read and one at 65 is refused.
    if (depth > kJsonMaxDepth) return false;
    SkipSpace();
    if (i_ >= s_.size()) return false;
    switch (s_[i_]) {
      case '{': return ObjectValue(out, depth);
      case '[': return ArrayValue(out, depth);
      case '"': {
        std::string s;
        if (!StringValue(s)) return false;
        out = JsonValue(std::move(s));
        return true;
      }
      // out is set before the literal is checked; if the check fails, the whole document is
      // dropped anyway.
      case 't': out = JsonValue(true); return Literal("true");
      case 'f': out = JsonValue(false); return Literal("false");
      case 'n': out = JsonValue(); return Literal("null");
      // Any other character, including a stray ']' after a trailing comma, reaches NumberValue,
      // which refuses anything that does not start like a number.
      default: return NumberValue(out);
    }
  }

  bool ObjectValue(JsonValue& out, int depth) {
    ++i_;
    JsonValue::Object members;
    SkipSpace();
    if (i_ < s_.size() && s_[i_] == '}') {
      ++i_;
      out = JsonValue(std::move(members));
      return true;
    }
    for (;;) {
      SkipSpace();
      // After '{' or ',' only a string key may follow, so a trailing comma as in {"a":1,} fails
      // here.
      if (i_ >= s_.size() || s_[i_] != '"') return false;
      std::string key;
      if (!StringValue(key)) return false;
      SkipSpace();
      if (i_ >= s_.size() || s_[i_] != ':') return false;
      ++i_;
      JsonValue v;
      if (!Value(v, depth + 1)) return false;
      // Repeated keys are all kept in order; Find returns the first.
      members.emplace_back(std::move(key), std::move(v));
      SkipSpace();
      if (i_ >= s_.size()) return false;
      if (s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (s_[i_] != '}') return false;
      ++i_;
      out = JsonValue(std::move(members));
      return true;
    }
  }

  bool ArrayValue(JsonValue& out, int depth) {
    ++i_;
    JsonValue::Array items;
    SkipSpace();
    if (i_ < s_.size() && s_[i_] == ']') {
      ++i_;
      out = JsonValue(std::move(items));
      return true;
    }
    for (;;) {
      JsonValue v;
      if (!Value(v, depth + 1)) return false;
      items.push_back(std::move(v));
      SkipSpace();
      if (i_ >= s_.size()) return false;
      if (s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (s_[i_] != ']') return false;
      ++i_;
      out = JsonValue(std::move(items));
      return true;
    }
  }

  bool Hex4(unsigned& out) {
    // i_ never exceeds the size, so the subtraction cannot wrap. Exactly four hex digits are read,
    // for example "00e9" gives 0xE9.
    if (s_.size() - i_ < 4) return false;
    out = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      out <<= 4;
      if (c >= '0' && c <= '9') out |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') out |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') out |= static_cast<unsigned>(c - 'A' + 10);
      else return false;
    }
    return true;
  }

  bool StringValue(std::string& out) {
    ++i_;  // the opening quote
    for (;;) {
      if (i_ >= s_.size()) return false;
      const unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      // Raw control bytes are refused inside a string; only their escaped forms are accepted.
      if (c < 0x20) return false;
      if (c != '\\') {
        bool valid = true;
        const std::size_t from = i_;
        // The unescaped bytes of one code point are copied unchanged once NextCodePoint has
        // stepped over them without flagging them invalid.
        NextCodePoint(s_, i_, &valid);
        if (!valid) return false;
        out.append(s_.substr(from, i_ - from));
        continue;
      }
      ++i_;
      if (i_ >= s_.size()) return false;
      const char e = s_[i_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned unit = 0;
          if (!Hex4(unit)) return false;
          char32_t cp = unit;
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate pairs only with a low one right after it.
            const std::size_t back = i_;
            unsigned low = 0;
            if (s_.substr(i_, 2) == "\\u" && (i_ += 2, Hex4(low)) && low >= 0xDC00 && low <= 0xDFFF)
              cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            else {
              i_ = back;
              cp = 0xFFFD;
            }
          } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            cp = 0xFFFD;
          }
          AppendUtf8(out, cp);
          break;
        }
        default: return false;
      }
    }
  }

  // Follows the JSON number grammar: an optional minus, either a single 0 or a run of digits, an
  // optional fraction and an optional exponent. In "01" only the 0 is taken, so the caller then
  // fails on the '1'.
  bool NumberValue(JsonValue& out) {
    const std::size_t from = i_;
    auto digits = [this] {
      const std::size_t d = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      return i_ > d;
    };
    if (i_ < s_.size() && s_[i_] == '-') ++i_;
    if (i_ < s_.size() && s_[i_] == '0') ++i_;
    else if (!digits()) return false;
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      if (!digits()) return false;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!digits()) return false;
    }
    // strtod needs a NUL-terminated string, so the checked range is copied. An out-of-range value
    // such as 1e999 yields HUGE_VAL, which AsInteger refuses.
    const std::string number(s_.substr(from, i_ - from));
    out = JsonValue(std::strtod(number.c_str(), nullptr));
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

bool JsonValue::AsBool() const { return IsBool() && std::get<bool>(v_); }
double JsonValue::AsNumber() const { return IsNumber() ? std::get<double>(v_) : 0.0; }
const std::string& JsonValue::AsString() const {
  return IsString() ? std::get<std::string>(v_) : kEmptyString;
}
const JsonValue::Array& JsonValue::AsArray() const {
  return IsArray() ? std::get<Array>(v_) : kEmptyArray;
}
const JsonValue::Object& JsonValue::AsObject() const {
  return IsObject() ? std::get<Object>(v_) : kEmptyObject;
}

// Examples with [1, 10]: 3.0 gives 3, 2.5 fails the floor test, and NaN fails both comparisons.
std::optional<std::int64_t> JsonValue::AsInteger(std::int64_t lo, std::int64_t hi) const {
  if (!IsNumber()) return std::nullopt;
  const double d = std::get<double>(v_);
  // Compared as doubles first: a huge or non-finite value must not reach the cast.
  if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi)) || std::floor(d) != d)
    return std::nullopt;
  return static_cast<std::int64_t>(d);
}

// Linear scan that returns the first match; a non-object yields an empty list through AsObject,
// and therefore nullptr.
const JsonValue* JsonValue::Find(std::string_view key) const {
  for (const auto& [k, v] : AsObject())
    if (k == key) return &v;
  return nullptr;
}

std::optional<JsonValue> ParseJson(std::string_view text) { return Parser(text).Document(); }

// Trace: BeginObject pushes false; Key("a") finds false, so no comma, and sets it true; Int(1)
// only clears after_key_; Key("b") finds true and writes ','. The result is {"a":1,"b":2}. At the
// top level the stack is empty, so no comma is ever added.
void JsonWriter::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_member_.empty()) {
    if (has_member_.back()) out_ += ',';
    has_member_.back() = true;
  }
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  out_ += '{';
  has_member_.push_back(false);
  return *this;
}

// Closing is not a new value, so BeforeValue is not called. Popping the flag hands comma placement
// back to the enclosing container.
JsonWriter& JsonWriter::EndObject() {
  out_ += '}';
  if (!has_member_.empty()) has_member_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  out_ += '[';
  has_member_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  out_ += ']';
  if (!has_member_.empty()) has_member_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeValue();
  out_ += JsonQuote(key);
  out_ += ':';
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
  BeforeValue();
  out_ += JsonQuote(text);
  return *this;
}

JsonWriter& JsonWriter::Int(std::int64_t number) {
  BeforeValue();
  out_ += std::to_string(number);
  return *this;
}

// JSON has no form for infinity or NaN. to_chars without a format writes the shortest text that
// reads back the same value, for example 0.1 as "0.1".
JsonWriter& JsonWriter::Number(double number) {
  BeforeValue();
  if (!std::isfinite(number)) number = 0;
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, number);
  out_.append(buf, ec == std::errc() ? end : buf);
  return *this;
}

// The text is put in as it stands; only the comma before it is managed.
JsonWriter& JsonWriter::Raw(std::string_view json) {
  BeforeValue();
  out_ += json;
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
  return *this;
}

}  // namespace nobaru::reader
