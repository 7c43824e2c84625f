#pragma once

// A small JSON reader and writer for the messages between the thread page's scripts and
// the program. The page is outside input: reading never throws and never trusts a depth,
// a length or an escape; writing escapes everything that could end a string or a script.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/json_quote.h"

namespace nobaru::reader {

class JsonValue {
 public:
  using Array = std::vector<JsonValue>;
  // Members in the order they came; a repeated key keeps its first value for Find.
  using Object = std::vector<std::pair<std::string, JsonValue>>;

  JsonValue() = default;
  explicit JsonValue(bool b) : v_(b) {}
  explicit JsonValue(double d) : v_(d) {}
  explicit JsonValue(std::string s) : v_(std::move(s)) {}
  explicit JsonValue(Array a) : v_(std::move(a)) {}
  explicit JsonValue(Object o) : v_(std::move(o)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool IsBool() const { return std::holds_alternative<bool>(v_); }
  bool IsNumber() const { return std::holds_alternative<double>(v_); }
  bool IsString() const { return std::holds_alternative<std::string>(v_); }
  bool IsArray() const { return std::holds_alternative<Array>(v_); }
  bool IsObject() const { return std::holds_alternative<Object>(v_); }

  // Each gives a neutral value (false, 0, empty) when the value is of another kind.
  bool AsBool() const;
  double AsNumber() const;
  const std::string& AsString() const;
  const Array& AsArray() const;
  const Object& AsObject() const;

  // A whole number in [lo, hi], or nothing (not a number, a fraction, out of range).
  std::optional<std::int64_t> AsInteger(std::int64_t lo, std::int64_t hi) const;

  // The member of an object, or nullptr (not an object, no such key).
  const JsonValue* Find(std::string_view key) const;

 private:
  std::variant<std::monostate, bool, double, std::string, Array, Object> v_;
};

// Nesting deeper than this is refused rather than followed.
inline constexpr int kJsonMaxDepth = 64;

// The value of the whole text, or nothing when it is not JSON (trailing bytes, bad escapes,
// invalid UTF-8, nesting too deep). A lone surrogate in an escape becomes U+FFFD.
std::optional<JsonValue> ParseJson(std::string_view text);

// Builds JSON text in one pass; commas and colons are placed by the writer.
class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  // Inside an object: the next member's key.
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view text);
  JsonWriter& Int(std::int64_t number);
  // Shortest form that reads back the same; a value JSON cannot hold (infinite, NaN) as 0.
  JsonWriter& Number(double number);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();
  // JSON text this program wrote (another writer's), as one value.
  JsonWriter& Raw(std::string_view json);

  const std::string& Text() const { return out_; }

 private:
  void BeforeValue();

  std::string out_;
  // Per open container: whether it holds a member yet.
  std::vector<bool> has_member_;
  bool after_key_ = false;
};

}  // namespace nobaru::reader
