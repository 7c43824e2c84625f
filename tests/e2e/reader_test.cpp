// Reading a thread in the real main window: where it opens, the new marks, the popups of
// ">>n", hidden comments, and the thread after a post, on the board's own markup and on
// plainer ones the board serves for tests.
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "client_process.h"
#include "core/cp932.h"
#include "core/text_file.h"
#include "main_window/form_main_view.h"
#include "main_window_fixture.h"
#include "window_shot.h"
#include "platform/event_gate.h"
#include "platform/gtk/nested_wait.h"
#include "reader/anchors.h"

// From gdk/x11/gdkx.h, whose Xlib macros break the test headers.
extern "C" unsigned long gdk_x11_surface_get_xid(GdkSurface* surface);

namespace nobaru::e2e {
namespace {

using namespace std::chrono_literals;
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

// Posts comment `text` by `name` to thread `number`.
void Post(const nobaru::testing::BoardProcess& board, const std::string& number,
          const std::string& name, const std::string& text) {
  board.Send("POST", board.BoardUrl() + "program/comment.php3",
             "room_name=kunedo&num=" + number + "&name=" + FormValue(name) + "&msg=" + FormValue(text));
}

// How long the pane takes to answer a call of nothing, in ms; a minute when it does not
// answer within `limit`.
double AnswerMs(platform::gtk::WebKitPane& pane, std::chrono::milliseconds limit = 2s) {
  auto* done = new bool(false);  // outlives a wait given up: the answer may still come
  const auto sent = std::chrono::steady_clock::now();
  webkit_web_view_evaluate_javascript(
      WEBKIT_WEB_VIEW(pane.Widget().gobj()), "0", -1, nullptr, nullptr, nullptr,
      [](GObject* object, GAsyncResult* res, gpointer data) {
        if (JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), res, nullptr))
          g_object_unref(v);
        *static_cast<bool*>(data) = true;
      },
      done);
  if (!WaitUntil([&] { return *done; }, limit)) return 60000;
  delete done;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
}

// The comment numbers of the labels in the page, in document order (hidden ones too).
std::vector<int> LabelNumbers(platform::gtk::WebKitPane& pane) {
  const std::string text = Evaluate(pane, "document.body.textContent");
  std::vector<int> numbers;
  static const std::regex kLabel("投稿番号[ \u3000]?((?:[0-9]|\xEF\xBC[\x90-\x99])+)");
  for (std::sregex_iterator it(text.begin(), text.end(), kLabel), end; it != end; ++it) {
    std::string digits = (*it)[1];
    int n = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      if (digits[i] >= '0' && digits[i] <= '9') {
        n = n * 10 + (digits[i] - '0');
      } else {
        n = n * 10 + (static_cast<unsigned char>(digits[i + 2]) - 0x90);
        i += 2;
      }
    }
    numbers.push_back(n);
  }
  return numbers;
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

class ReaderFixture : public MainWindowFixture {
 protected:
  ReaderFixture() : MainWindowFixture("nobaru-reader-") {}
  virtual std::string Markup() const { return "board"; }
  virtual int Comments() const { return 30; }

  void BeforeWindow() override {
    thread_ = MakeThread(*board_, Comments());
    board_->Control("/control/markup?style=" + Markup());
    // Read up to 12 before.
    std::string log = thread_ + ",12\r\n";
    for (int i = 1; i < 100; ++i) log += "100000,0\r\n";
    std::filesystem::create_directories(dir_ + "log");
    std::ofstream(dir_ + "log/kunedo.log", std::ios::binary) << log;
    std::ofstream(dir_ + "hidden.txt", std::ios::binary) << Utf8ToCp932("word:ひみつ語\r\n");
  }

  std::string Js(const std::string& script) { return Evaluate(view_->wb1(), script); }

  // A script of the page's own world, run in every page the main pane shows from now on.
  void AddPageScript(const char* source, WebKitUserScriptInjectionTime when) {
    WebKitUserContentManager* content =
        webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view_->wb1().Widget().gobj()));
    WebKitUserScript* script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when,
                                                      nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  // The top of comment n's new mark in the view, in CSS pixels.
  double MarkTop(int n, const std::string& kind = "new") {
    const std::string top =
        Js("(() => { const m = document.querySelector('[data-nobaru-mark=\"" + kind +
           "\"][data-nobaru-no=\"" + std::to_string(n) +
           "\"]'); return m ? m.getBoundingClientRect().top : 'none'; })()");
    return top == "none" ? -1e9 : std::stod(top);
  }

  // Opens the thread at `url`, the reader reading on with comment 13's mark 120 px below
  // the view's top; kPlace13 tells where that mark stands and where the view is.
  void ReadOnAt13(const std::string& url) {
    view_->wb1().Navigate(url);
    ASSERT_TRUE(WaitUntil([&] { return MarkTop(13) > -1e8; }, kLoad));
    Js("(() => { const t = document.querySelector('[data-nobaru-mark=\"new\"][data-nobaru-no=\"13\"]');"
       " window.scrollBy(0, t.getBoundingClientRect().top - 120); return 0; })()");
    WaitUntil([] { return false; }, 300ms);
  }
  static constexpr const char* kPlace13 =
      "document.querySelector('[data-nobaru-mark=\"new\"][data-nobaru-no=\"13\"]')"
      ".getBoundingClientRect().top + ' ' + window.scrollY";

  // How many lines "ここから新着" the page has, and whether the first stands before comment
  // 31's mark.
  static constexpr const char* kNewsLineBefore31 =
      "(() => { const all = document.querySelectorAll('[data-nobaru-news]');"
      " const m = document.querySelector('[data-nobaru-mark=\"new\"][data-nobaru-no=\"31\"]');"
      " return all.length + ' ' + !!(all.length && m &&"
      " (all[0].compareDocumentPosition(m) & Node.DOCUMENT_POSITION_FOLLOWING)); })()";

  std::string thread_;
};

class Reader : public ReaderFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  std::string Markup() const override { return GetParam(); }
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

// A newer copy of the thread: the comments the page lacks join it in order, once each,
// marked new and with their anchors, hidden words and replies, and the reader's place
// does not move by one pixel.
TEST_P(Reader, ANewerCopyJoinsThePageAndTheReadersPlaceStays) {
  const std::string url = endpoints_.BoardBaseUrl + "kunedo/" + thread_ + "_30.html";
  ASSERT_NO_FATAL_FAILURE(ReadOnAt13(url));
  const std::string before = Js(kPlace13);

  for (int n = 31; n <= 40; ++n)
    Post(*board_, thread_, "後から", n == 33 ? ">>5 のとおり" : n == 35 ? "ひみつ語 です" : "続きその" + std::to_string(n));
  const std::string newer = Cp932ToUtf8(board_->Send("GET", url));
  ASSERT_NE(newer.find("続きその40"), std::string::npos);
  view_->form().ReaderStage(newer);
  ASSERT_TRUE(WaitUntil([&] { return Js("document.querySelectorAll('[data-nobaru-mark=\"new\"]').length") == "28"; },
                        kLoad))
      << Js("document.querySelectorAll('[data-nobaru-mark=\"new\"]').length");
  std::vector<int> all;
  for (int n = 1; n <= 40; ++n) all.push_back(n);
  EXPECT_EQ(LabelNumbers(view_->wb1()), all);
  EXPECT_EQ(Js(kPlace13), before) << "the reader's place moved";
  EXPECT_EQ(Js(kNewsLineBefore31), "1 true") << "one line where the new part begins";
  EXPECT_EQ(Js("document.querySelector('[data-nobaru-replies=\"6,33\"]').textContent"), "返信 2");
  EXPECT_EQ(Js("document.body.innerText.includes('ひみつ語 です')"), "false");
  EXPECT_NE(Js("document.querySelector('[data-nobaru-caption=\"35\"]').innerText").find("非表示（"),
            std::string::npos);
  EXPECT_NE(Js("document.querySelector('[data-nobaru-anchor=\"5\"]') ? 'yes' : 'no'"), "no");
  EXPECT_EQ(view_->form().ReaderModel()->Count(), 40u);
  EXPECT_EQ(Text("textURL").rfind("新着 28 件", 0), 0u) << Text("textURL");
  // A copy that brings nothing new changes nothing.
  view_->form().ReaderStage(newer);
  WaitUntil([] { return false; }, 500ms);
  EXPECT_EQ(LabelNumbers(view_->wb1()), all);
}

// The thread in view stays live: what another client posts joins the page by itself, once
// and in order, after one line "ここから新着", with its replies; the reader's place does not
// move; the boxes and the switch follow; read once scrolled to.
TEST_F(ReaderFixture, ALiveThreadTakesInWhatAnotherClientPostsAndThePlaceStays) {
  const std::string url = endpoints_.BoardBaseUrl + "kunedo/" + thread_ + "_30.html";
  ASSERT_NO_FATAL_FAILURE(ReadOnAt13(url));
  auto& live = dynamic_cast<Gtk::ToggleButton&>(view_->button("cmdLive"));
  EXPECT_TRUE(live.get_active());
  const std::string before = Js(kPlace13);
  Shot(*view_, "live-before");

  // Another client posts while the reader reads; one of them answers comment 20.
  for (int n = 31; n <= 34; ++n)
    Post(*board_, thread_, "よそ", n == 32 ? ">>20 そうそう" : "よそから" + std::to_string(n));
  std::vector<int> all;
  for (int n = 1; n <= 34; ++n) all.push_back(n);
  // The thread is asked again within its quick pace (10 s) of the opening.
  ASSERT_TRUE(WaitUntil([&] { return LabelNumbers(view_->wb1()) == all; }, 30s))
      << Js("document.body.textContent.length");
  WaitUntil([] { return false; }, 500ms);
  Shot(*view_, "live-after");
  EXPECT_EQ(Js(kPlace13), before) << "the reader's place moved";
  EXPECT_EQ(Js(kNewsLineBefore31), "1 true") << "one line where the new part begins";
  EXPECT_NE(Js("document.querySelector('[data-nobaru-replies^=\"32\"], [data-nobaru-replies$=\",32\"]') ? 'yes' : 'no'"), "no");
  EXPECT_EQ(Text("txtAllComment"), "34");
  EXPECT_EQ(Text("textURL").rfind("新着 22 件", 0), 0u) << Text("textURL");
  EXPECT_NE(std::string(live.get_tooltip_text()).find("最後に確かめたのは"), std::string::npos);

  // Read once shown: the room's read log follows as far as the reader has scrolled.
  const auto log_line = [&] {
    std::ifstream in(dir_ + "log/kunedo.log", std::ios::binary);
    std::string line;
    std::getline(in, line);
    return line;
  };
  EXPECT_EQ(log_line(), thread_ + ",30\r");
  Js("document.querySelector('[data-nobaru-news]').scrollIntoView(); 0");
  Shot(*view_, "live-line");
  Js("window.scrollTo(0, document.body.scrollHeight); 0");
  EXPECT_TRUE(WaitUntil([&] { return log_line() == thread_ + ",34\r"; }, 5s)) << log_line();
  Shot(*view_, "live-read");

  // Paused, the thread is not asked again.
  Click("cmdLive");
  EXPECT_FALSE(live.get_active());
  Post(*board_, thread_, "よそ", "止めている間の一言");
  WaitUntil([] { return false; }, 12s);
  EXPECT_EQ(LabelNumbers(view_->wb1()).size(), 34u);
}

// The first frame the reader sees of a thread stands at its first unread comment: the page
// is never shown at its top first.
TEST_P(Reader, TheFirstFrameSeenStandsAtTheFirstUnreadComment) {
  // Each frame the page is drawn in: whether it is held back, and where it stands.
  AddPageScript(
      "window.nobaruFrames = []; const tick = () => { window.nobaruFrames.push("
      "[document.documentElement.hasAttribute('data-nobaru-hold') ? 1 : 0, Math.round(scrollY)]);"
      " if (window.nobaruFrames.length < 2000) requestAnimationFrame(tick); };"
      " requestAnimationFrame(tick);",
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
  const std::string url = endpoints_.BoardBaseUrl + "kunedo/" + thread_ + "_30.html";
  view_->wb1().Navigate(url);
  ASSERT_TRUE(WaitUntil([&] { return MarkTop(13) > -1e8; }, kLoad));
  WaitUntil([] { return false; }, 500ms);
  const std::string at = Js("String(Math.round(scrollY))");
  ASSERT_NE(at, "0");
  const std::string seen = Js("JSON.stringify(window.nobaruFrames.filter(f => !f[0]).map(f => f[1]))");
  ASSERT_NE(seen, "[]");
  // Every frame shown stands where the page stands now.
  std::string all_there = "[";
  for (std::size_t n = std::count(seen.begin(), seen.end(), ',') + 1; n > 0; --n)
    all_there += at + (n > 1 ? "," : "");
  EXPECT_EQ(seen, all_there + "]");
}

INSTANTIATE_TEST_SUITE_P(Markups, Reader, ::testing::Values("board", "table", "plain", "anchored"),
                         [](const auto& info) { return info.param; });

// A popup shows the comment's text and the page's safe markup, nothing a page's own script
// would refuse to let through: no script address however spelled, no base address, no
// style, no data address, no handler.
class ReaderPopup : public ReaderFixture {};

TEST_F(ReaderPopup, APopupShowsTextAndTheSafeMarkupOnly) {
  const std::string url = endpoints_.BoardBaseUrl + "kunedo/" + thread_ + "_30.html";
  view_->wb1().Navigate(url);
  ASSERT_TRUE(WaitUntil([&] { return Js("document.querySelector('[data-nobaru-anchor=\"3\"]') !== null") == "true"; },
                        kLoad));
  // A hostile board's comment 3, as the page holds it.
  Js(R"js((() => { const l = Array.from(document.querySelectorAll('blockquote, td, div'))
     .reverse().find(b => b.textContent.includes('三番です')); l.insertAdjacentHTML('beforeend',
     '<a href="java\tscript:window.nobaruPwned=1">tab</a><base href="http://evil.test/">' +
     '<span style="position:fixed;top:0;background:url(http://evil.test/x)">fixed</span>' +
     '<a href="data:text/html,hi">data</a><img src="x.png" onerror="window.nobaruPwned=2">' +
     '<a href="http://ok.test/" onclick="window.nobaruPwned=3">ok</a><b id="dup">太字2</b>'); return 0; })())js");
  Js("document.querySelector('[data-nobaru-anchor=\"3\"]').dispatchEvent(new MouseEvent('mouseover', {bubbles: true}))");
  ASSERT_EQ(Js("document.querySelectorAll('[data-nobaru-popup]').length"), "1");
  const std::string popup = "document.querySelector('[data-nobaru-popup]')";
  EXPECT_NE(Js(popup + ".innerText").find("tab"), std::string::npos);
  EXPECT_NE(Js(popup + ".innerText").find("fixed"), std::string::npos);
  EXPECT_EQ(Js(popup + ".querySelectorAll('[style], base, [onerror], [onclick], [id], script').length"), "0");
  // Links go to web addresses only (the page's own base address is the page's business).
  EXPECT_EQ(Js("Array.from(" + popup + ".querySelectorAll('a[href]'), a => a.getAttribute('href'))"
               ".filter(h => !/^https?:\\/\\//.test(h)).join(' ')"),
            "");
  EXPECT_NE(Js(popup + ".innerHTML").find("http://ok.test/"), std::string::npos);
  EXPECT_EQ(Js(popup + ".querySelector('b') ? 'b' : 'none'"), "b");
}

// With the real pointer: a popup closes when the pointer leaves the pane, also straight
// into the comment box below; a hidden comment's caption has no tooltip of the view's own
// (which stayed after a click, broken over lines), and its hint stands on one line.
class ReaderPointer : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(RunToEnd({"xdotool", "version"}, env_).ExitCode(), 0) << "xdotool is needed";
  }
  std::string Xid() const {
    return std::to_string(gdk_x11_surface_get_xid(view_->get_surface()->gobj()));
  }
  // Moves the real pointer onto the middle of what `selector` finds in `pane`.
  void PointAt(platform::gtk::WebKitPane& pane, const std::string& selector) {
    const std::string at = Evaluate(
        pane, "(() => { const r = document.querySelector('" + selector +
                  "').getBoundingClientRect(); return Math.round(r.x + r.width / 2) + ' ' + "
                  "Math.round(r.y + r.height / 2); })()");
    std::istringstream in(at);
    double x = 0, y = 0;
    in >> x >> y;
    double wx = 0, wy = 0;
    pane.Widget().translate_coordinates(*view_, x, y, wx, wy);
    ASSERT_EQ(RunBeside({"xdotool", "mousemove", "--window", Xid(), std::to_string(static_cast<int>(wx)),
                        std::to_string(static_cast<int>(wy))},
                       env_),
              0);
  }
  std::vector<std::string> env_ = Environment({});
};

TEST_F(ReaderPointer, APopupClosesWhenThePointerLeavesThePaneAndACaptionHasNoStayingTooltip) {
  const std::string url = endpoints_.BoardBaseUrl + "kunedo/" + thread_ + "_30.html";
  view_->wb1().Navigate(url);
  ASSERT_TRUE(WaitUntil([&] { return Shown(view_->wb2(), wb2_loads_, FileUri(dir_ + "comment.htm")); }, kLoad));
  ASSERT_TRUE(WaitUntil([&] { return Js("document.querySelector('[data-nobaru-anchor=\"3\"]') !== null") == "true"; },
                        kLoad));
  Js("document.querySelector('[data-nobaru-anchor=\"3\"]').scrollIntoView({block: 'center'})");
  PointAt(view_->wb1(), "[data-nobaru-anchor=\\\"3\\\"]");
  ASSERT_TRUE(WaitUntil([&] { return Js("document.querySelectorAll('[data-nobaru-popup]').length") == "1"; }, 5s));
  PointAt(view_->wb2(), "textarea");
  EXPECT_TRUE(WaitUntil([&] { return Js("document.querySelectorAll('[data-nobaru-popup]').length") == "0"; }, 1s))
      << "the popup stays after the pointer left for the comment box";

  // The caption of hidden comment 8.
  const std::string caption = "[data-nobaru-caption=\\\"8\\\"]";
  Js("document.querySelector('" + caption + "').scrollIntoView({block: 'center'})");
  PointAt(view_->wb1(), caption);
  WaitUntil([] { return false; }, 700ms);
  const char* tip = gtk_widget_get_tooltip_text(view_->wb1().Widget().gobj());
  EXPECT_EQ(tip ? std::string(tip) : "", "");
  // Nothing under the pointer gives the view a tooltip to keep.
  EXPECT_EQ(Js("document.querySelector('" + caption + "').querySelector('[title]') === null &&"
               " document.querySelector('" + caption + "').closest('[title]') === null"),
            "true");
  EXPECT_EQ(Js("(() => { const h = document.querySelector('" + caption + " [data-nobaru-hint]');"
               " return h.getClientRects().length + ' ' + (h.getBoundingClientRect().height <"
               " 2 * parseFloat(getComputedStyle(h).fontSize)); })()"),
            "1 true");
  Js("document.querySelector('" + caption + "').click()");
  EXPECT_EQ(Js("document.querySelector('" + caption + "') === null"), "true");
  EXPECT_EQ(Js("document.querySelectorAll('[title]').length"), "0");
}

// Hiding from the main pane's menu, with the real pointer: nothing is kept from what a page
// chose until the reader confirms, and then what stood in the confirmation's field.
class ReaderHiding : public ReaderPointer {
 protected:
  // Right-clicks, for real, at the point in `pane` that `where` (a page script) gives as
  // "x y", and waits for the menu; the menu is closed again and its items returned.
  std::vector<platform::gtk::PaneMenuItem> MenuAt(const std::string& where, const std::string& shot = "") {
    std::istringstream in(Js(where));
    double x = 0, y = 0, wx = 0, wy = 0;
    in >> x >> y;
    view_->wb1().Widget().translate_coordinates(*view_, x, y, wx, wy);
    const std::vector<platform::gtk::PaneMenuItem> before = view_->wb1_menu().Shown();
    RunBeside({"xdotool", "mousemove", "--window", Xid(), std::to_string(static_cast<int>(wx)),
               std::to_string(static_cast<int>(wy)), "click", "3"},
              env_);
    const auto labels = [&] {
      std::vector<std::string> l;
      for (const auto& item : view_->wb1_menu().Shown()) l.push_back(item.label);
      return l;
    };
    std::vector<std::string> old;
    for (const auto& item : before) old.push_back(item.label);
    // Two menus in a row may hold the same items: then only time tells.
    WaitUntil([&] { return !view_->wb1_menu().Shown().empty() && labels() != old; }, 1500ms);
    WaitUntil([] { return false; }, 300ms);
    if (!shot.empty()) ShotOfPopover(view_->wb1().Widget(), shot);
    RunBeside({"xdotool", "key", "--window", Xid(), "Escape"}, env_);
    WaitUntil([] { return false; }, 200ms);
    return view_->wb1_menu().Shown();
  }
  static const platform::gtk::PaneMenuItem* Item(const std::vector<platform::gtk::PaneMenuItem>& items,
                                                 const std::string& label) {
    for (const auto& item : items)
      if (item.label == label) return &item;
    return nullptr;
  }
  std::string Hidden() {
    return std::filesystem::exists(dir_ + "hidden.txt")
               ? Cp932ToUtf8(ReadFileBytes(dir_ + "hidden.txt"))
               : "";
  }
  reader::HideConfirmView* Confirmation() {
    reader::HideConfirmView* dialog = view_->hide_confirm();
    return dialog && dialog->is_visible() ? dialog : nullptr;
  }
};

class ReaderHidingName : public ReaderHiding, public ::testing::WithParamInterface<std::string> {
 protected:
  std::string Markup() const override { return GetParam(); }
};

// "この名前を非表示にする" on a comment's label, as the board and other boards part it: the
// name of the label under the pointer, confirmed, hides the poster's comments, and the
// reader's place stays where it was.
TEST_P(ReaderHidingName, TheNameOnALabelIsHiddenAfterConfirmationAndThePlaceStays) {
  const std::string url = endpoints_.BoardBaseUrl + "kunedo/" + thread_ + "_30.html";
  view_->wb1().Navigate(url);
  ASSERT_TRUE(WaitUntil([&] { return MarkTop(13) > -1e8; }, kLoad));
  ASSERT_EQ(view_->form().ReaderModel()->Count(), 30u);
  // Comment 20's name (the 18th "名無し": 2 to 7, 9 to 20) in the middle of the view.
  const std::string name20 =
      "Array.from(document.querySelectorAll('b')).filter(b => b.textContent === '名無し')[17]";
  // The reader reads on with comment 20 at the top of the view.
  Js(name20 + ".scrollIntoView({block: 'start'}); window.scrollBy(0, -10)");
  WaitUntil([] { return false; }, 300ms);
  const double top20 = std::stod(Js(name20 + ".getBoundingClientRect().top"));
  // Beside the label, on the comment's text: no name to offer.
  auto items = MenuAt("(() => { const r = " + name20 +
                      ".getBoundingClientRect(); return (r.left + 4) + ' ' + (r.bottom + 60); })()");
  EXPECT_EQ(Item(items, "この名前を非表示にする"), nullptr);
  EXPECT_NE(Item(items, "非表示の設定"), nullptr);

  items = MenuAt("(() => { const r = " + name20 +
                     ".getBoundingClientRect(); return (r.left + r.width / 2) + ' ' + (r.top + r.height / 2); })()",
                 "name-menu-" + GetParam());
  const platform::gtk::PaneMenuItem* hide_name = Item(items, "この名前を非表示にする");
  ASSERT_NE(hide_name, nullptr);
  hide_name->run();
  ASSERT_TRUE(WaitUntil([&] { return Confirmation() != nullptr; }, 5s));
  EXPECT_EQ(std::string(Confirmation()->field().get_text()), "名無し");
  EXPECT_EQ(Hidden().find("名無し"), std::string::npos) << "kept before the reader confirmed";
  // Enter in the field confirms.
  g_signal_emit_by_name(Confirmation()->field().gobj(), "activate");  // Enter
  ASSERT_TRUE(WaitUntil([&] { return Js("document.querySelector('[data-nobaru-caption=\"20\"]') !== null") == "true"; },
                        kLoad))
      << Text("textURL") << " / " << Hidden() << " / " << (Confirmation() ? "open" : "closed");
  EXPECT_NE(Hidden().find("name:名無し"), std::string::npos);
  // All but 1 and 8 by their name, 8 by its word.
  EXPECT_EQ(Js("document.querySelectorAll('[data-nobaru-caption]').length"), "29");
  // The page keeps the reader's place: comment 20, folded now, stands where it stood.
  WaitUntil([] { return false; }, 300ms);
  EXPECT_NEAR(std::stod(Js("document.querySelector('[data-nobaru-caption=\"20\"]').getBoundingClientRect().top")),
              top20, 8)
      << "scrollY " << Js("scrollY") << " of " << Js("document.documentElement.scrollHeight - innerHeight");
}

INSTANTIATE_TEST_SUITE_P(Markups, ReaderHidingName, ::testing::Values("board", "fields", "colons"),
                         [](const auto& info) { return info.param; });

// A page's own script moves the selection once the menu is open (to "の", which would hide
// nearly every comment): the confirmation shows what the page handed over, nothing is kept
// on キャンセル, and what the reader leaves in the field is what is kept.
TEST_F(ReaderHiding, APageThatMovesTheSelectionChoosesNothing) {
  AddPageScript(
      "document.addEventListener('contextmenu', () => setTimeout(() => {"
      " const w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);"
      " for (let n = w.nextNode(); n; n = w.nextNode()) { const i = n.data.indexOf('の');"
      "  if (i >= 0) { getSelection().setBaseAndExtent(n, i, n, i + 1); return; } } }, 0), true);",
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);
  const std::string url = endpoints_.BoardBaseUrl + "kunedo/" + thread_ + "_30.html";
  view_->wb1().Navigate(url);
  ASSERT_TRUE(WaitUntil([&] { return MarkTop(13) > -1e8; }, kLoad));
  // The reader selects "本文その20" and opens the menu on it.
  const std::string select =
      "(() => { const w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);"
      " for (let n = w.nextNode(); n; n = w.nextNode()) { const i = n.data.indexOf('本文その20');"
      "  if (i >= 0) { n.parentNode.scrollIntoView({block: 'center'}); const r = document.createRange();"
      "   r.setStart(n, i); r.setEnd(n, i + 6); getSelection().removeAllRanges(); getSelection().addRange(r);"
      "   const b = r.getBoundingClientRect(); return (b.left + b.width / 2) + ' ' + (b.top + b.height / 2); } }"
      " return '0 0'; })()";
  const std::string kept = Hidden();
  const auto items = MenuAt(select);
  const platform::gtk::PaneMenuItem* hide_word = Item(items, "選択した語を非表示にする");
  ASSERT_NE(hide_word, nullptr);
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
    hide_word->run();
    ASSERT_TRUE(WaitUntil([&] { return Confirmation() != nullptr; }, 5s))
        << Text("textURL") << " / " << (view_->hide_confirm() ? "made" : "none");
    reader::HideConfirmView& dialog = *Confirmation();
    EXPECT_EQ(std::string(dialog.field().get_text()), "の") << "what the page handed over, shown";
    WaitUntil([] { return false; }, 300ms);
    EXPECT_EQ(Hidden(), kept);
    if (!confirm) {
      dialog.cancel_button().activate();
      ASSERT_TRUE(WaitUntil([&] { return Confirmation() == nullptr; }, 5s));
      continue;
    }
    // Blank: the button is held back and the note says why.
    dialog.field().set_text("\u3000 ");
    EXPECT_FALSE(dialog.confirm_button().get_sensitive());
    EXPECT_EQ(std::string(dialog.note().get_text()), "語を入力してください");
    dialog.field().set_text("本文その20");
    ASSERT_TRUE(dialog.confirm_button().get_sensitive());
    dialog.confirm_button().activate();
    ASSERT_TRUE(WaitUntil([&] { return Hidden() != kept; }, 5s));
  }
  EXPECT_EQ(Hidden(), "word:ひみつ語\r\nword:本文その20\r\n");
  EXPECT_TRUE(WaitUntil([&] { return Js("document.querySelector('[data-nobaru-caption=\"20\"]') !== null") == "true"; },
                        kLoad));
  EXPECT_EQ(Js("document.querySelectorAll('[data-nobaru-caption]').length"), "2");
}

// One ordinary post of 5,000 ">>1" (40 KB, which the board takes): the pane answers at
// once all the while, the comment gets a bounded number of anchors, and リスト and 戻る work.
class ReaderBounds : public ReaderFixture {
 protected:
  int Comments() const override { return 3; }
};

TEST_F(ReaderBounds, APostOf5000QuotesLeavesThePaneAnswering) {
  std::string flood;
  for (int i = 0; i < 5000; ++i) flood += ">>1 ";
  Post(*board_, thread_, "連投", flood);
  const std::string url = endpoints_.BoardBaseUrl + "kunedo/" + thread_ + "_4.html";
  const std::string before = view_->wb1().LocationURL();
  double slowest = 0;
  const auto answered = [&] {
    slowest = std::max(slowest, AnswerMs(view_->wb1()));
    return Js("document.querySelectorAll('[data-nobaru-anchor]').length") ==
           std::to_string(reader::kAnchorsPerComment);
  };
  // 戻る as soon as the thread is there, while the reader works on it.
  view_->wb1().Navigate(url);
  ASSERT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, url); }, kLoad));
  wb1_loads_.clear();
  Click("commandBack");
  EXPECT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, before); }, kLoad))
      << "shown: " << view_->wb1().LocationURL();
  EXPECT_LT(AnswerMs(view_->wb1()), 1000);

  view_->wb1().Navigate(url);
  EXPECT_TRUE(WaitUntil(answered, 60s));
  for (int i = 0; i < 10; ++i) slowest = std::max(slowest, AnswerMs(view_->wb1()));
  EXPECT_LT(slowest, 1000) << "the pane did not answer for " << slowest << " ms";
  EXPECT_EQ(Js("document.querySelector('[data-nobaru-replies]').textContent"), "返信 1");
  wb1_loads_.clear();
  Click("cmdList");
  EXPECT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, FileUri(dir_ + "wb1.htm")); }, kLoad));
}

// A page whose own script never ends: the status line says so, and 読込中止 and リスト
// still work, each first ending the page's process.
TEST_F(ReaderBounds, APaneWhosePageStopsAnsweringIsEndedByTheNextCommand) {
  const std::string busy = dir_ + "busy.htm";
  std::ofstream(busy) << "<html><body><p>busy</p><script>setTimeout(() => { for (;;) {} }, 300)</script></body></html>";
  view_->wb1().SetLocalPagesRunScripts(true);  // the busy page is a file
  for (const std::string command : {"commandStop", "cmdList"}) {
    SCOPED_TRACE(command);
    wb1_loads_.clear();
    view_->wb1().Navigate(busy);
    ASSERT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, FileUri(busy)); }, kLoad));
    ASSERT_TRUE(WaitUntil([&] { return Text("textURL").find("応答しません") != std::string::npos; }, 10s))
        << Text("textURL");
    wb1_loads_.clear();
    Click(command);
    if (command == "commandStop") {
      ASSERT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, FileUri(busy)); }, kLoad));
      EXPECT_NE(Js("document.body.innerText").find("応答しなくなったため"), std::string::npos);
    } else {
      EXPECT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, FileUri(dir_ + "wb1.htm")); }, kLoad));
    }
    EXPECT_LT(AnswerMs(view_->wb1()), 1000);
    EXPECT_EQ(Text("textURL").find("応答しません"), std::string::npos) << Text("textURL");
  }
}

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
