/*
 * ParseJson reads text into a JsonValue tree and yields nothing for anything that is not strict
 * JSON, including nesting deeper than kJsonMaxDepth; the result's accessors answer a neutral value
 * when asked for the wrong kind. JsonQuote and JsonWriter produce JSON text whose <, >, & and line
 * separators are escaped, and the tests read that text back with ParseJson to show it holds the
 * same content.
 */
#include "reader/json.h"

#include <gtest/gtest.h>

namespace nobaru::reader {
namespace {

TEST(Json, ReadsNestedValues) {
  const auto v = ParseJson(R"( {"a":[1,-2.5e1,true,null,"x\u00e9\ud83d\ude00\n"],"b":{"c":"d"},"a":0} )");
  ASSERT_TRUE(v);
  const JsonValue* a = v->Find("a");
  ASSERT_TRUE(a && a->IsArray());  // a repeated key keeps its first value
  ASSERT_EQ(a->AsArray().size(), 5u);
  // AsInteger takes an inclusive range; 1 lies within 0 to 10.
  EXPECT_EQ(a->AsArray()[0].AsInteger(0, 10), 1);
  EXPECT_EQ(a->AsArray()[1].AsNumber(), -25.0);
  EXPECT_TRUE(a->AsArray()[2].AsBool());
  EXPECT_TRUE(a->AsArray()[3].IsNull());
  EXPECT_EQ(a->AsArray()[4].AsString(), "xé😀\n");
  EXPECT_EQ(v->Find("b")->Find("c")->AsString(), "d");
  EXPECT_EQ(v->Find("zz"), nullptr);
  // Asked for the wrong kind, a value answers neutrally.
  EXPECT_EQ(v->Find("b")->AsString(), "");
  // A number asked for its array gives an empty one.
  EXPECT_TRUE(a->AsArray()[0].AsArray().empty());
}

TEST(Json, RefusesWhatIsNotJson) {
  // Leading zeros, a bare trailing dot, a raw tab inside a string, text after the value, an
  // invalid UTF-8 byte, unquoted keys and single quotes are all refused.
  const char* bad[] = {"", "{", "[1,]", "{\"a\":}", "{\"a\" 1}", "01", "1.", "-", "tru", "\"a",
                       "\"\\x\"", "\"\\u12G4\"", "\"tab\there\"", "{} x", "\"\xff\"", "[1] [2]",
                       "{a:1}", "'a'"};
  for (const char* text : bad) EXPECT_FALSE(ParseJson(text)) << text;
  // kJsonMaxDepth levels of nesting are read; two more are refused.
  EXPECT_FALSE(ParseJson(std::string(kJsonMaxDepth + 2, '[') + std::string(kJsonMaxDepth + 2, ']')));
  EXPECT_TRUE(ParseJson(std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']')));
}

TEST(Json, LoneSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(ParseJson(R"("\ud800x")")->AsString(), "\uFFFDx");
  EXPECT_EQ(ParseJson(R"("\udc00")")->AsString(), "\uFFFD");
  // A high surrogate followed by an escape that is no low surrogate gives U+FFFD, and the next
  // character still comes through.
  EXPECT_EQ(ParseJson(R"("\ud800\u0041")")->AsString(), "\uFFFDA");
}

TEST(Json, IntegersOnlyInRange) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> expected;
  } cases[] = {{"12", 12}, {"1.5", std::nullopt}, {"0", std::nullopt}, {"1e3", 1000},
               {"1e400", std::nullopt}, {"-1e400", std::nullopt}, {"100000", std::nullopt},
               {"\"12\"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(ParseJson(c.text)->AsInteger(1, 99999), c.expected) << c.text;
}

TEST(Json, QuotingEscapesWhatCouldBreakOut) {
  EXPECT_EQ(JsonQuote("a\"b\\c\n\x01</script>&\u2028"),
            R"("a\"b\\c\n\u0001\u003c/script\u003e\u0026\u2028")");
  // An invalid byte is quoted as U+FFFD.
  EXPECT_EQ(JsonQuote("\xff"), "\"\uFFFD\"");
  // Whatever the text, the quoted form reads back as the same (valid) text.
  const std::string texts[] = {"日本語 ＞＞１", std::string("nul\0in", 6), "\u2029\t\r"};
  for (const std::string& t : texts) EXPECT_EQ(ParseJson(JsonQuote(t))->AsString(), t);
}

TEST(Json, WriterPlacesCommasAndEscapesKeys) {
  JsonWriter w;
  // Commas go between siblings only, never after an opening bracket or before a closing one.
  w.BeginObject().Key("a").BeginArray().Int(1).Int(-2).BeginObject().EndObject().EndArray();
  // Keys are escaped just as string values are.
  w.Key("k\"").String("<v>").Key("b").Bool(false).Key("n").Null().EndObject();
  EXPECT_EQ(w.Text(), R"({"a":[1,-2,{}],"k\"":"\u003cv\u003e","b":false,"n":null})");
  EXPECT_TRUE(ParseJson(w.Text()));
}

}  // namespace
}  // namespace nobaru::reader
