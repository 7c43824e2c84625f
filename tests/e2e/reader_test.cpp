// Reading a thread in the real main window: where it opens, the new marks, the popups of
// ">>n", hidden comments, and the thread after a post, on the board's own markup and on
// plainer ones the board serves for tests.
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/cp932.h"
#include "core/text_file.h"
#include "main_window/form_main_view.h"
#include "main_window_fixture.h"
#include "platform/event_gate.h"
#include "platform/gtk/nested_wait.h"

namespace nobaru::e2e {
namespace {

using platform::gtk::WaitUntil;

std::string FormValue(const std::string& utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : Utf8ToCp932(utf8)) {
    if (std::isalnum(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The text of comment `n` of the test threads.
std::string Message(int n) {
  switch (n) {
    case 3:
      return "三番です <script>window.nobaruHacked = 1</script> と \"引用\" <b>太字</b>";
    case 5:
      return ">>3 に同意します";
    case 6:
      return ">>5 それはどうかな";
    case 8:
      return "ひみつ語 を含む八番の本文";
    case 14:
      return "＞＞３ と >>99";
    default:
      return "本文その" + std::to_string(n);
  }
}

// A thread of `count` comments in kunedo; its six-digit number.
std::string MakeThread(const nobaru::testing::BoardProcess& board, int count) {
  const std::string answer = Cp932ToUtf8(board.Send(
      "POST", board.BoardUrl() + "program/new_sl.php3",
      "room_name=kunedo&title=" + FormValue("読むテスト") + "&name=" + FormValue("一番さん") +
          "&msg=" + FormValue(Message(1))));
  const std::size_t at = answer.find("スレッド番号 ");
  if (at == std::string::npos) throw std::runtime_error("no thread made: " + answer);
  const std::string number = answer.substr(at + std::string("スレッド番号 ").size(), 6);
  for (int n = 2; n <= count; ++n) {
    board.Send("POST", board.BoardUrl() + "program/comment.php3",
               "room_name=kunedo&num=" + number + "&name=" + FormValue(n == 8 ? "八番" : "名無し") +
                   "&msg=" + FormValue(Message(n)));
  }
  return number;
}

class Reader : public MainWindowFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  Reader() : MainWindowFixture("nobaru-reader-") {}

  void BeforeWindow() override {
    thread_ = MakeThread(*board_, 30);
    board_->Control("/control/markup?style=" + GetParam());
    // Read up to 12 before.
    std::string log = thread_ + ",12\r\n";
    for (int i = 1; i < 100; ++i) log += "100000,0\r\n";
    std::filesystem::create_directories(dir_ + "log");
    std::ofstream(dir_ + "log/kunedo.log", std::ios::binary) << log;
    std::ofstream(dir_ + "hidden.txt", std::ios::binary) << Utf8ToCp932("word:ひみつ語\r\n");
  }

  std::string Js(const std::string& script) { return Evaluate(view_->wb1(), script); }

  // The top of comment n's new mark in the view, in CSS pixels.
  double MarkTop(int n, const std::string& kind = "new") {
    const std::string top =
        Js("(() => { const m = document.querySelector('[data-nobaru-mark=\"" + kind +
           "\"][data-nobaru-no=\"" + std::to_string(n) +
           "\"]'); return m ? m.getBoundingClientRect().top : 'none'; })()");
    return top == "none" ? -1e9 : std::stod(top);
  }

  std::string thread_;
};

TEST_P(Reader, OpensAtTheFirstUnreadShowsPopupsAndHidesAComment) {
  const std::string url = endpoints_.BoardBaseUrl + "kunedo/" + thread_ + "_30.html";
  view_->wb1().Navigate(url);
  ASSERT_TRUE(WaitUntil([&] { return Text("textURL").starts_with("新着 18 件"); }, kLoad))
      << Text("textURL");
  EXPECT_EQ(Text("txtLastCommentNo"), "12");
  ASSERT_TRUE(WaitUntil([&] { return MarkTop(13) > -1e8; }, kLoad));
  // Comment 13 stands at the top, 12 just above it; 13 to 30 carry the mark, 12 not.
  const double top13 = MarkTop(13);
  EXPECT_GE(top13, -2);
  EXPECT_LT(top13, 40);
  EXPECT_EQ(Js("document.querySelectorAll('[data-nobaru-mark=\"new\"]').length"), "18");
  EXPECT_EQ(Js("document.querySelector('[data-nobaru-mark][data-nobaru-no=\"12\"]') === null"),
            "true");

  // "n" goes on to the next new comment and the status line counts.
  Js("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'n', bubbles: true}))");
  ASSERT_TRUE(WaitUntil([&] { return Text("textURL").starts_with("新着 2/18"); }, kLoad))
      << Text("textURL");
  EXPECT_LT(std::abs(MarkTop(14) - top13), 20);
  // "p" back to 13.
  Js("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'p', bubbles: true}))");
  ASSERT_TRUE(WaitUntil([&] { return Text("textURL").starts_with("新着 1/18"); }, kLoad))
      << Text("textURL");

  // Hovering ">>3" in comment 5 shows comment 3 as the page has it; its script stays text.
  const std::string hover =
      "(() => { const a = document.querySelector('[data-nobaru-anchor=\"3\"]');"
      " if (!a) return 'no anchor'; a.scrollIntoView({block: 'center'});"
      " const r = a.getBoundingClientRect();"
      " a.dispatchEvent(new MouseEvent('mouseover', {bubbles: true, clientX: r.left + 2,"
      " clientY: r.top + 2})); return 'ok'; })()";
  EXPECT_EQ(Js(hover), "ok");
  EXPECT_EQ(Js("(() => { const r = document.querySelector('[data-nobaru-popup]')"
               ".getBoundingClientRect(); return r.top >= 0 && r.top < innerHeight; })()"),
            "true");
  const std::string popup = Js(
      "(() => { const p = document.querySelector('[data-nobaru-popup]');"
      " return p ? p.innerText : 'none'; })()");
  EXPECT_NE(popup.find("三番です <script>window.nobaruHacked = 1</script> と \"引用\" <b>太字</b>"),
            std::string::npos)
      << popup;
  EXPECT_EQ(Js("document.querySelector('[data-nobaru-popup] script') === null &&"
               " window.nobaruHacked === undefined"),
            "true");
  // "返信 2" on comment 3: the full-width "＞＞３" in 14 counts too.
  EXPECT_EQ(Js("(() => { const r = document.querySelector('[data-nobaru-replies=\"5,14\"]');"
               " return r ? r.textContent : 'none'; })()"),
            "返信 2");
  // An anchor inside a popup opens a popup of its own; leaving them closes them.
  const std::string hover_in =
      "(() => { const a = document.querySelector('%s'); if (!a) return 'no anchor';"
      " a.dispatchEvent(new MouseEvent('mouseover', {bubbles: true})); return 'ok'; })()";
  const auto Hover = [&](const std::string& selector) {
    std::string script = hover_in;
    script.replace(script.find("%s"), 2, selector);
    return Js(script);
  };
  EXPECT_EQ(Hover("[data-nobaru-anchor=\\\"5\\\"]"), "ok");
  EXPECT_EQ(Hover("[data-nobaru-popup] [data-nobaru-anchor=\\\"3\\\"]"), "ok");
  EXPECT_EQ(Js("document.querySelectorAll('[data-nobaru-popup]').length"), "2");
  EXPECT_NE(Js("document.querySelectorAll('[data-nobaru-popup]')[1].innerText").find("三番です"),
            std::string::npos);
  Js("document.body.dispatchEvent(new MouseEvent('mouseover', {bubbles: true}))");
  EXPECT_TRUE(WaitUntil(
      [&] { return Js("document.querySelectorAll('[data-nobaru-popup]').length") == "0"; }, kLoad));

  // An anchor to a comment not on the page says so.
  Js("document.querySelector('[data-nobaru-anchor=\"99\"]').dispatchEvent("
     "new MouseEvent('mouseover', {bubbles: true}))");
  EXPECT_NE(Js("document.querySelector('[data-nobaru-popup]').innerText")
                .find("投稿番号 99 はこのページにありません"),
            std::string::npos);

  // A click on an anchor goes to the comment.
  Js("document.querySelector('[data-nobaru-anchor=\"3\"]').click()");
  EXPECT_EQ(Js("Math.abs(document.querySelector('[data-nobaru-replies]').getBoundingClientRect()"
               ".top) < 40"),
            "true");

  // The hidden word folds comment 8 to one line; a click opens it.
  EXPECT_EQ(Js("document.body.innerText.includes('を含む八番の本文')"), "false");
  const std::string caption = Js("document.querySelector('[data-nobaru-caption=\"8\"]').innerText");
  EXPECT_NE(caption.find("非表示（"), std::string::npos) << caption;
  Js("document.querySelector('[data-nobaru-caption=\"8\"]').click()");
  EXPECT_EQ(Js("document.body.innerText.includes('を含む八番の本文')"), "true");

}

TEST_P(Reader, ThePageIsTheBoardsAndComingBackKeepsItsPlace) {
  const std::string url = endpoints_.BoardBaseUrl + "kunedo/" + thread_ + "_30.html";
  view_->wb1().Navigate(url);
  ASSERT_TRUE(WaitUntil([&] { return MarkTop(13) > -1e8; }, kLoad));
  EXPECT_EQ(view_->wb1().LocationURL(), url);

  // What the pane holds as the page is what the board sent, byte for byte.
  struct Data {
    bool done = false;
    std::string bytes;
  };
  auto* data = new Data;
  webkit_web_resource_get_data(
      webkit_web_view_get_main_resource(WEBKIT_WEB_VIEW(view_->wb1().Widget().gobj())), nullptr,
      [](GObject* resource, GAsyncResult* result, gpointer p) {
        auto* d = static_cast<Data*>(p);
        gsize length = 0;
        guchar* bytes =
            webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(resource), result, &length, nullptr);
        if (bytes) d->bytes.assign(reinterpret_cast<char*>(bytes), length);
        g_free(bytes);
        d->done = true;
      },
      data);
  ASSERT_TRUE(WaitUntil([&] { return data->done; }, kLoad));
  EXPECT_EQ(data->bytes, board_->Send("GET", url));
  delete data;

  // The reader scrolls elsewhere, leaves, and comes back: the page is where it was left.
  Js("window.scrollTo(0, 60)");
  const std::string before = Js("window.scrollY");
  wb1_loads_.clear();
  view_->wb1().Navigate(endpoints_.HelpSiteBaseUrl + "index.htm");
  ASSERT_TRUE(WaitUntil(
      [&] { return Shown(view_->wb1(), wb1_loads_, endpoints_.HelpSiteBaseUrl + "index.htm"); },
      kLoad));
  Click("commandBack");
  ASSERT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, url); }, kLoad));
  WaitUntil([] { return false; }, std::chrono::milliseconds(500));  // time for a wrong jump
  EXPECT_EQ(Js("window.scrollY"), before);
}

INSTANTIATE_TEST_SUITE_P(Markups, Reader, ::testing::Values("board", "table", "plain"),
                         [](const auto& info) { return info.param; });

class ReaderPost : public MainWindowFixture {
 protected:
  ReaderPost() : MainWindowFixture("nobaru-reader-post-") {}
  void BeforeWindow() override { thread_ = MakeThread(*board_, 20); }
  std::string thread_;
};

TEST_F(ReaderPost, AfterAPostTheThreadOpensAtTheReadersCommentAndTheLogFollows) {
  const std::string url = endpoints_.BoardBaseUrl + "kunedo/" + thread_ + "_20.html";
  view_->wb1().Navigate(url);
  ASSERT_TRUE(WaitUntil(
      [&] { return Shown(view_->wb2(), wb2_loads_, FileUri(dir_ + "comment.htm")); }, kLoad));
  // Someone else writes meanwhile, then the reader posts through the form.
  board_->Send("POST", endpoints_.BoardBaseUrl + "program/comment.php3",
               "room_name=kunedo&num=" + thread_ + "&name=" + FormValue("他人") + "&msg=" +
                   FormValue("割り込み"));
  Evaluate(view_->wb2(),
           "document.querySelector('textarea[name=msg]').value = '私の書き込み';"
           "document.querySelector('input[type=submit]').click(); ''");
  const std::string after = endpoints_.BoardBaseUrl + "kunedo/" + thread_ + "_22.html";
  ASSERT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, after); }, kLoad))
      << Text("textURL");
  EXPECT_EQ(Text("txtAllComment"), "22");
  EXPECT_EQ(Text("txtLastCommentNo"), "20");
  EXPECT_EQ(ReadTextLines(dir_ + "log/kunedo.log")[0], thread_ + ",22");
  EXPECT_EQ(view_->form().Threads()->Find(board::ThreadKey{"kunedo", thread_})->own,
            std::vector<int>{22});
  // The reader's comment is marked as theirs and in view; the other one is new.
  ASSERT_TRUE(WaitUntil(
      [&] {
        return Evaluate(view_->wb1(),
                        "document.querySelector('[data-nobaru-mark=\"own\"][data-nobaru-no=\"22\"]')"
                        " !== null") == "true";
      },
      kLoad));
  EXPECT_EQ(Evaluate(view_->wb1(),
                     "(() => { const r = document.querySelector('[data-nobaru-mark=\"own\"]')"
                     ".getBoundingClientRect(); return r.top >= 0 && r.bottom <= innerHeight; })()"),
            "true");
  EXPECT_EQ(Evaluate(view_->wb1(),
                     "Array.from(document.querySelectorAll('[data-nobaru-mark=\"new\"]'),"
                     " m => m.dataset.nobaruNo).join()"),
            "21");
  EXPECT_TRUE(Text("textURL").find("書き込みました") != std::string::npos) << Text("textURL");
}

}  // namespace
}  // namespace nobaru::e2e
