/*
 * Tests the reader's page message format from both ends. Messages the page sends are written with
 * Write and parsed back with Parse. Hand-built JSON checks how Parse treats escapes, malformed
 * input and fields of the wrong type. Send is checked against a pane that records each
 * page-function call as one string, so the exact wire text can be compared.
 */
#include "reader/page_protocol.h"

#include <gtest/gtest.h>

namespace nobaru::reader::protocol {
namespace {

template <class M>
M Read(const std::string& json) {
  // Parse yields an optional variant of every incoming message; get_if then requires it to be the
  // alternative M.
  const std::optional<Incoming> in = Parse(json);
  EXPECT_TRUE(in) << json;
  const M* m = in ? std::get_if<M>(&*in) : nullptr;
  EXPECT_NE(m, nullptr) << json;
  // Both checks above are non-fatal, so on a parse failure or a wrong type a default M is returned
  // and the caller's own checks also run and fail, rather than dereferencing nothing.
  return m ? *m : M{};
}

TEST(PageProtocol, EveryMessageReadsBackAsWritten) {
  ReaderComments comments;
  comments.url = "http://b/kunedo/012345_3.html";
  comments.document = "t1";
  comments.again = true;
  comments.navigation = "back_forward";
  comments.complete = false;
  comments.ms = 2.5;
  // The first comment's label has a full-width space and its text has a newline and "</script>";
  // the second comment is empty. One round trip thus covers escaping and empty strings.
  comments.comments = {{1, "投稿番号 1　太郎", ">>2\n</script>"}, {3, "", ""}};
  comments.folded = {3};
  const ReaderComments back = Read<ReaderComments>(Write(comments));
  EXPECT_EQ(back.url, comments.url);
  EXPECT_EQ(back.document, "t1");
  EXPECT_TRUE(back.again);
  EXPECT_EQ(back.navigation, "back_forward");
  EXPECT_FALSE(back.complete);
  // Exact equality on a double holds here because 2.5 is exactly representable.
  EXPECT_EQ(back.ms, 2.5);
  EXPECT_EQ(back.comments, comments.comments);
  EXPECT_EQ(back.folded, std::vector<int>{3});

  const FormTyped typed = Read<FormTyped>(Write(FormTyped{"file:///c.htm", "kunedo", "012345", "文\n", true}));
  EXPECT_EQ(typed.text, "文\n");
  EXPECT_TRUE(typed.sending);
  EXPECT_EQ(Read<PageLinks>(Write(PageLinks{"u", {"a", "b"}})).links, (std::vector<std::string>{"a", "b"}));
  // One field per message type is enough to show that each type's name and fields survive the
  // round trip.
  EXPECT_EQ(Read<ReaderJump>(Write(ReaderJump{true, -1, 5, 2, 7})).direction, -1);
  EXPECT_EQ(Read<ReaderTooBig>(Write(ReaderTooBig{"u", 52000, 1.7e7})).chars, 1.7e7);
}

// What a page's script writes with JSON.stringify: control characters and lone surrogates
// as escapes. Refusing them would cost the page every reader feature.
TEST(PageProtocol, TextAsAPageWritesItIsTaken) {
  struct Case {
    const char* json_text;
    std::string text;
  } cases[] = {
      {R"(a\u001fb)", "a\x1f" "b"},
      {R"(\udfff)", "\xEF\xBF\xBD"},              // a lone low surrogate
      {R"(x\ud83dy)", "x\xEF\xBF\xBDy"},          // a high one without its pair
      {R"(\ud83d\ude00)", "😀"},
      {R"(\u0000)", std::string(1, '\0')},
      {R"(\u2028\"\\)", "\u2028\"\\"},
  };
  for (const Case& c : cases) {
    // The escape is spliced into the text of the only comment of a minimal Reader.Comments
    // message, so only the string decoding varies between cases.
    const std::string json = std::string(R"({"type":"Reader.Comments","url":"u","comments":[{"no":1,"label":"L","text":")") +
                             c.json_text + R"("}]})";
    const ReaderComments m = Read<ReaderComments>(json);
    ASSERT_EQ(m.comments.size(), 1u) << c.json_text;
    EXPECT_EQ(m.comments[0].text, c.text) << c.json_text;
  }
}

TEST(PageProtocol, WhatIsNoMessageIsNoneAndBadFieldsKeepTheirDefaults) {
  // These inputs are not a message: not JSON, not an object, no "type", an unknown or non-string
  // type, text after the object, or a bare string.
  for (const char* json : {"not json", "[]", R"({"kind":"comments"})", R"({"type":"Reader.Unknown"})",
                           R"({"type":7})", "{\"type\":\"Reader.Jump\"}x", "\"Reader.Jump\""})
    EXPECT_FALSE(Parse(json)) << json;
  // Field by field: a string for a bool, 1e300 for an int, a fraction and an array are each
  // ignored, and their defaults remain. Index -3 is a whole number and is taken as given.
  const ReaderJump jump = Read<ReaderJump>(
      R"({"type":"Reader.Jump","found":"yes","direction":1e300,"no":2.5,"index":-3,"count":[1]})");
  EXPECT_FALSE(jump.found);
  EXPECT_EQ(jump.direction, 1);
  EXPECT_EQ(jump.no, 0);
  EXPECT_EQ(jump.index, -3);
  EXPECT_EQ(jump.count, 0);
  // Comments without a usable number go; a number seen twice keeps its first comment.
  const ReaderComments m = Read<ReaderComments>(
      R"({"type":"Reader.Comments","comments":[{"no":1,"text":"a"},{"no":"2"},{"no":2.5},{"no":0},
         {"no":3,"label":5},{"no":1,"text":"again"},{"no":100000},7],"folded":[1,"x",2]})");
  // Dropped: the string "2", the fraction 2.5, 0, 100000, the bare 7, and the second comment
  // numbered 1. Comment 3 stays even though its label was a number.
  ASSERT_EQ(m.comments.size(), 2u);
  EXPECT_EQ(m.comments[0].text, "a");
  EXPECT_EQ(m.comments[1].no, 3);
  EXPECT_EQ(m.comments[1].label, "");
  // Only the whole-number entries of "folded" are kept.
  EXPECT_EQ(m.folded, (std::vector<int>{1, 2}));
  EXPECT_TRUE(m.complete);  // the default
}

// A call goes as the page function of the message's name, its fields as one JSON object;
// what the program wrote elsewhere (the list's marks, the drafts) goes in whole.
TEST(PageProtocol, CallsNameTheirFunctionAndCarryTheirFields) {
  // The pane does nothing except record each CallPageFunction as "page function argument".
  struct Pane : platform::BrowserPane {
    void Navigate(const std::string&) override {}
    void GoBack() override {}
    void GoForward() override {}
    void Refresh() override {}
    void Stop() override {}
    std::string LocationURL() const override { return ""; }
    std::string LocationName() const override { return ""; }
    void ReadReceivedPage(std::function<void(const ReceivedPage&)>) override {}
    void CallPageFunction(const std::string& page, const std::string& function,
                          const std::string& argument) override {
      calls.push_back(page + " " + function + " " + argument);
    }
    std::vector<std::string> calls;
  } pane;
  Send(pane, "u", ReaderCollect{});
  ThreadDelta delta;
  delta.show = {4};
  Send(pane, "u", ReaderApply{"t", true, false, delta});
  Send(pane, "u", FormFill{{{"kunedo", "012345", "</script>"}}});
  Send(pane, "u", ListMarkLinks{{"http://b/x.html"}, {{board::UnreadState::New, "新"}}});
  ASSERT_EQ(pane.calls.size(), 4u);
  // Even a message with default fields writes them, here resend as false.
  EXPECT_EQ(pane.calls[0], "u Reader.Collect {\"resend\":false}");
  EXPECT_EQ(pane.calls[1],
            R"(u Reader.Apply {"document":"t","jump":true,"reveal":false,"decisions":{"added":[],)"
            R"("anchors":[],"replies":{},"hide":[],"show":[4],"fresh":[],"own":[]}})");
  EXPECT_EQ(pane.calls[2], R"(u Form.Fill {"drafts":[["kunedo","012345","\u003c/script\u003e"]]})");
  // Each mark is written as [link, label, state], with UnreadState::New written as "new".
  EXPECT_EQ(pane.calls[3], R"(u List.MarkLinks {"marks":[["http://b/x.html","新","new"]]})");
}

}  // namespace
}  // namespace nobaru::reader::protocol
