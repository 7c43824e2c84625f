/*
 * Turns JSON text from page scripts into one of the Incoming message structs and writes outgoing
 * fields as JSON. Parse requires an object with a string "type". ReadAs then walks the Incoming
 * alternatives at compile time to find the struct whose kType matches. Read runs that struct's
 * Fields with a callback that looks up each key and hands the value to the Get overload for the
 * field's type. Scalar Get overloads leave the field untouched when the value is of another kind,
 * so its default stays. The detail::Put overloads are the writing counterparts that PutFields
 * calls for each field.
 */
#include "reader/page_protocol.h"

#include <set>

#include "reader/anchors.h"

namespace nobaru::reader::protocol {

namespace {

void Get(const JsonValue& v, bool& out) {
  if (v.IsBool()) out = v.AsBool();
}

// A fraction or an out-of-range value, such as 2.5 or 3e10, leaves the field as it was.
void Get(const JsonValue& v, int& out) {
  if (const auto n = v.AsInteger(INT_MIN, INT_MAX)) out = static_cast<int>(*n);
}

void Get(const JsonValue& v, double& out) {
  if (v.IsNumber()) out = v.AsNumber();
}

void Get(const JsonValue& v, std::string& out) {
  if (v.IsString()) out = v.AsString();
}

// Unlike the scalar overloads, a field that is present but not an array clears the list, since
// AsArray yields an empty one. Items that are not whole ints are skipped.
void Get(const JsonValue& v, std::vector<int>& out) {
  out.clear();
  for (const JsonValue& item : v.AsArray())
    if (const auto n = item.AsInteger(INT_MIN, INT_MAX)) out.push_back(static_cast<int>(*n));
}

void Get(const JsonValue& v, std::vector<std::string>& out) {
  out.clear();
  for (const JsonValue& item : v.AsArray())
    if (item.IsString()) out.push_back(item.AsString());
}

// Comments without a usable number are left out; a number seen twice (a quoted label in a
// body, say) keeps its first comment.
void Get(const JsonValue& v, std::vector<Comment>& out) {
  out.clear();
  std::set<int> seen;
  for (const JsonValue& item : v.AsArray()) {
    const JsonValue* no = item.Find("no");
    // The "no" field must be a whole number in [1, kMaxCommentNumber].
    const auto n = no ? no->AsInteger(1, kMaxCommentNumber) : std::nullopt;
    if (!n || !seen.insert(static_cast<int>(*n)).second) continue;
    Comment c{static_cast<int>(*n), {}, {}};
    // A label or text of another kind becomes empty through AsString.
    if (const JsonValue* label = item.Find("label")) c.label = label->AsString();
    if (const JsonValue* text = item.Find("text")) c.text = text->AsString();
    out.push_back(std::move(c));
  }
}

template <class M>
M Read(const JsonValue& doc) {
  M message;
  M::Fields(message, [&doc](const char* key, auto& field) {
    // Keys absent from the document leave their fields at the struct's defaults.
    if (const JsonValue* value = doc.Find(key)) Get(*value, field);
  });
  return message;
}

template <std::size_t I = 0>
std::optional<Incoming> ReadAs(std::string_view type, const JsonValue& doc) {
  if constexpr (I == std::variant_size_v<Incoming>) {
    return std::nullopt;
  } else {
    using M = std::variant_alternative_t<I, Incoming>;
    if (type == M::kType) return Incoming(Read<M>(doc));
    return ReadAs<I + 1>(type, doc);
  }
}

}  // namespace

std::optional<Incoming> Parse(std::string_view json) {
  const std::optional<JsonValue> doc = ParseJson(json);
  if (!doc || !doc->IsObject()) return std::nullopt;
  const JsonValue* type = doc->Find("type");
  if (!type || !type->IsString()) return std::nullopt;
  return ReadAs(type->AsString(), *doc);
}

namespace detail {

void Put(JsonWriter& w, bool v) { w.Bool(v); }
void Put(JsonWriter& w, int v) { w.Int(v); }
void Put(JsonWriter& w, double v) { w.Number(v); }
void Put(JsonWriter& w, const std::string& v) { w.String(v); }

void Put(JsonWriter& w, const std::vector<int>& v) {
  w.BeginArray();
  for (int n : v) w.Int(n);
  w.EndArray();
}

void Put(JsonWriter& w, const std::vector<std::string>& v) {
  w.BeginArray();
  for (const std::string& s : v) w.String(s);
  w.EndArray();
}

// Each comment is written under the keys "no", "label" and "text", the same keys the reading
// overload looks up.
void Put(JsonWriter& w, const std::vector<Comment>& v) {
  w.BeginArray();
  for (const Comment& c : v)
    w.BeginObject().Key("no").Int(c.no).Key("label").String(c.label).Key("text").String(c.text).EndObject();
  w.EndArray();
}

// ThreadDelta goes through DeltaJson, and both it and RawJson are inserted as ready text.
void Put(JsonWriter& w, const ThreadDelta& v) { w.Raw(DeltaJson(v)); }
void Put(JsonWriter& w, const RawJson& v) { w.Raw(v.text); }

}  // namespace detail

}  // namespace nobaru::reader::protocol
