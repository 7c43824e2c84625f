// WebKitPane: what the window's logic relies on from a browser pane.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "platform/event_gate.h"
#include "platform/gtk/nested_wait.h"
#include "platform/gtk/webkit_pane.h"
#include "reader/page_protocol.h"
#include "tests/support/board_process.h"

namespace nobaru::platform::gtk {
namespace {

using namespace std::chrono_literals;
using nobaru::testing::BoardProcess;
using nobaru::testing::ClosedLoopbackPort;

// A new web view starts a web process: give loads plenty of time.
constexpr auto kLoad = 20s;
// How long to keep watching for a report that must not come.
constexpr auto kSettle = 1500ms;

std::string FileUri(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string result = uri;
  g_free(uri);
  return result;
}

class PaneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { board_ = std::make_unique<BoardProcess>(); }
  static void TearDownTestSuite() { board_.reset(); }

  void SetUp() override {
    gchar* dir = g_dir_make_tmp("nobaru-pane-XXXXXX", nullptr);
    ASSERT_NE(dir, nullptr);
    dir_ = dir;
    g_free(dir);
    pane_ = std::make_unique<WebKitPane>(gate_);
    pane_->SetLocalPagesRunScripts(true);  // the pages here are files with scripts
    pane_->NavigateComplete2.connect(
        [this](const std::string& url) { navigations_.push_back(url); });
    pane_->ProgressChange.connect(
        [this](std::int32_t progress, std::int32_t max) { progress_.emplace_back(progress, max); });
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(640, 480);
    window_->set_child(pane_->Widget());
    window_->present();
  }

  void TearDown() override {
    window_.reset();
    pane_.reset();
    board_->Control("/control/status?code=ok");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Waits for the n-th report of the pane.
  bool WaitForNavigations(std::size_t n) {
    return WaitUntil([&] { return navigations_.size() >= n; }, kLoad);
  }
  static void Settle() {
    WaitUntil([] { return false; }, kSettle);
  }

  // Sends the pane to a board page that the board keeps from finishing: "hang" holds it
  // before any answer (the load has begun), "stall" once its head and half its body are
  // out (the page has committed).
  void NavigateToAHeldPage(const std::string& hold) {
    board_->Control("/control/requests?clear=1");
    board_->Control("/control/status?code=" + hold);
    WebKitLoadEvent reached = WEBKIT_LOAD_FINISHED;
    auto* view = WEBKIT_WEB_VIEW(pane_->Widget().gobj());
    const gulong watch = g_signal_connect(
        view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer to) {
          *static_cast<WebKitLoadEvent*>(to) = event;
        }),
        &reached);
    pane_->Navigate(board_->BoardUrl() + "rimaso/");
    const bool held = WaitUntil(
        [&] {
          return hold == "hang" ? reached == WEBKIT_LOAD_STARTED &&
                                      board_->Requests().find("GET /rimaso/") != std::string::npos
                                : reached == WEBKIT_LOAD_COMMITTED;
        },
        kLoad);
    g_signal_handler_disconnect(view, watch);
    ASSERT_TRUE(held) << hold;
  }
  std::size_t Rests() const {
    return std::count(progress_.begin(), progress_.end(), std::make_pair(0, 0));
  }

  static std::unique_ptr<BoardProcess> board_;
  EventGate gate_;
  std::string dir_;
  std::unique_ptr<WebKitPane> pane_;
  std::unique_ptr<Gtk::Window> window_;
  std::vector<std::string> navigations_;
  std::vector<std::pair<std::int32_t, std::int32_t>> progress_;
};

std::unique_ptr<BoardProcess> PaneTest::board_;

TEST_F(PaneTest, ALoadIsReportedOnceWithItsAddressAndProgressEndsAtZero) {
  const std::string url = board_->BoardUrl() + "pelo/";
  pane_->Navigate(url);
  ASSERT_TRUE(WaitForNavigations(1));
  Settle();
  EXPECT_EQ(navigations_, std::vector<std::string>{url});
  EXPECT_EQ(pane_->LocationURL(), url);
  ASSERT_FALSE(progress_.empty());
  EXPECT_EQ(progress_.back(), std::make_pair(0, 0));
  for (auto [progress, max] : progress_) {
    if (max == 0) continue;
    EXPECT_EQ(max, 10000);
    EXPECT_GE(progress, 0);
    EXPECT_LE(progress, 10000);
  }
}

// Runs a script in the pane and returns its value as text ("error: …" when it threw).
std::string Evaluate(WebKitPane& pane, const std::string& script) {
  struct Result {
    bool done = false;
    std::string value;
  };
  auto result = std::make_shared<Result>();  // the answer may come after a timed-out wait
  webkit_web_view_evaluate_javascript(
      WEBKIT_WEB_VIEW(pane.Widget().gobj()), script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* object, GAsyncResult* res, gpointer data) {
        std::unique_ptr<std::shared_ptr<Result>> holder(
            static_cast<std::shared_ptr<Result>*>(data));
        Result& r = **holder;
        GError* error = nullptr;
        if (JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), res, &error)) {
          gchar* text = jsc_value_to_string(value);
          r.value = text;
          g_free(text);
          g_object_unref(value);
        } else {
          r.value = std::string("error: ") + (error ? error->message : "");
          g_clear_error(&error);
        }
        r.done = true;
      },
      new std::shared_ptr<Result>(result));
  if (!WaitUntil([&] { return result->done; }, kLoad)) return "error: no answer";
  return result->value;
}

// The pane's own scripts run in a world of their own: the page's scripts see neither them
// nor their channel; a call answers through the gate, and a call that fails says so.
TEST_F(PaneTest, PageScriptsAnswerThroughTheGateAndThePageCannotReachThem) {
  const std::string path = WriteFile(
      "own_world.htm",
      "<html><body><a href=\"http://example.test/x\">x</a><script>"
      "addEventListener('load', () => setTimeout(() => { document.body.dataset.seen ="
      " typeof globalThis.nobaruPage + ',' + typeof (window.webkit && window.webkit.messageHandlers"
      " && window.webkit.messageHandlers.nobaru); }, 0));</script></body></html>");
  pane_->Navigate(path);
  ASSERT_TRUE(WaitForNavigations(1));
  const std::string url = pane_->LocationURL();
  ASSERT_TRUE(WaitUntil([&] { return Evaluate(*pane_, "document.body.dataset.seen || ''") != ""; },
                        kLoad));
  EXPECT_EQ(Evaluate(*pane_, "document.body.dataset.seen"), "undefined,undefined");

  std::vector<std::string> messages;
  std::vector<std::string> failures;
  pane_->PageMessage.connect([&](const std::string& m) {
    EXPECT_TRUE(gate_.Busy());  // delivered as an event of its own
    messages.push_back(m);
  });
  pane_->PageScriptFailed.connect(
      [&](const std::string& function, const std::string&) { failures.push_back(function); });
  pane_->CallPageFunction(url, "Page.CollectLinks", "{}");
  ASSERT_TRUE(WaitUntil([&] { return !messages.empty(); }, kLoad));
  EXPECT_EQ(messages[0], "{\"type\":\"Page.Links\",\"url\":\"" + url +
                             "\",\"links\":[\"http://example.test/x\"]}");
  pane_->CallPageFunction(url, "noSuchFunction", "null");
  ASSERT_TRUE(WaitUntil([&] { return !failures.empty(); }, kLoad));
  EXPECT_EQ(failures, std::vector<std::string>{"noSuchFunction"});
}

// The pane shows a Japanese page of its own, reported once with the failed address; its
// "再読み込み" link tries that address again, as a navigation of its own.
TEST_F(PaneTest, AFailedLoadIsReportedOnceWithTheFailedAddress) {
  const std::string url =
      "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/room/wb.htm?a=1&b=2";
  pane_->Navigate(url);
  ASSERT_TRUE(WaitForNavigations(1));
  Settle();
  EXPECT_EQ(navigations_, std::vector<std::string>{url});
  EXPECT_EQ(pane_->LocationURL(), url);
  EXPECT_EQ(pane_->LocationName(), "wb.htm");
  const std::string text = Evaluate(*pane_, "document.body.innerText");
  EXPECT_NE(text.find("ページを表示できませんでした"), std::string::npos) << text;
  EXPECT_NE(text.find("接続できません"), std::string::npos) << text;
  EXPECT_NE(text.find(url), std::string::npos) << "the address, as it was: " << text;
  EXPECT_EQ(Evaluate(*pane_, "document.getElementById('reload').href"), url);
  EXPECT_EQ(Rests(), 1u);

  Evaluate(*pane_, "document.getElementById('reload').click()");
  ASSERT_TRUE(WaitForNavigations(2));
  Settle();
  EXPECT_EQ(navigations_, (std::vector<std::string>{url, url}));
  EXPECT_NE(Evaluate(*pane_, "document.body.innerText").find(url), std::string::npos);

  const std::string missing = dir_ + "/wb1.htm";  // a list never written
  pane_->Navigate(missing);
  ASSERT_TRUE(WaitForNavigations(3));
  EXPECT_EQ(navigations_.back(), FileUri(missing));
  EXPECT_NE(Evaluate(*pane_, "document.body.innerText").find("ファイルが見つかりません"),
            std::string::npos);
}

// The list command's sequence: a page under way, then at once the local list. Only the
// page the user ends up seeing is reported, with its own address, and the bar comes to
// rest once, at its end.
TEST_F(PaneTest, ALoadInterruptedByANewNavigationIsNeverReported) {
  const std::string file = FileUri(WriteFile("wb1.htm", "<html><body>list</body></html>"));
  const std::string web = board_->SitesUrl() + "help/index.htm";
  const struct {
    const char* hold;
    std::string next;
  } cases[] = {{"hang", file}, {"stall", file}, {"stall", web}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.hold) + " then " + c.next);
    navigations_.clear();
    progress_.clear();
    ASSERT_NO_FATAL_FAILURE(NavigateToAHeldPage(c.hold));
    pane_->Navigate(c.next);
    ASSERT_TRUE(WaitForNavigations(1));
    Settle();
    EXPECT_EQ(navigations_, std::vector<std::string>{c.next});
    EXPECT_EQ(pane_->LocationURL(), c.next);
    EXPECT_EQ(Rests(), 1u);
    EXPECT_EQ(progress_.back(), std::make_pair(0, 0));
    board_->Control("/control/status?code=ok");
  }
}

// A web page asked for and, before WebKit has begun it, a local file asked for instead
// (the list's waiting page, then the list from a fast board): the pane ends at the file,
// whether the web page would have loaded or failed, also when the file was in view before.
TEST_F(PaneTest, AFileAskedForRightAfterAWebPageIsTheOneThatEndsInView) {
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/wait_kune.htm";
  const std::string served = board_->SitesUrl() + "help/index.htm";
  for (int round = 0; round < 24; ++round) {
    const std::string web = round % 2 ? refused : served;
    const bool again = round % 4 >= 2;
    const auto delay = std::chrono::milliseconds(round / 4 * 4);
    SCOPED_TRACE(std::string(again ? "the file, " : "") + web + " then the file after " +
                 std::to_string(delay.count()) + " ms");
    const std::string file =
        FileUri(WriteFile("wb1-" + std::to_string(round) + ".htm", "<html><body>list</body></html>"));
    if (again) {
      navigations_.clear();
      pane_->Navigate(file);
      ASSERT_TRUE(WaitForNavigations(1));
    }
    pane_->Navigate(web);
    if (delay.count()) WaitUntil([] { return false; }, delay);
    navigations_.clear();
    pane_->Navigate(file);
    EXPECT_TRUE(WaitUntil(
        [&] {
          return std::find(navigations_.begin(), navigations_.end(), file) != navigations_.end();
        },
        kLoad))
        << "reported: " << ::testing::PrintToString(navigations_);
    WaitUntil([] { return false; }, std::chrono::milliseconds(100));  // nothing comes after it
    EXPECT_EQ(navigations_.back(), file);
    EXPECT_EQ(pane_->LocationURL(), file);
  }
}

// A local file asked for while a web page has begun but not arrived (the list after its
// waiting page from a fast board) has its own place in the history: 戻る from the next
// page comes back to it, not to the page it replaced. Also when the file was in view
// before (a second list): the web page then needs another web process.
TEST_F(PaneTest, BackFromTheNextPageComesToTheFileThatReplacedAnUnarrivedPage) {
  const std::string sites = board_->SitesUrl();
  const char* const starts[] = {"a web page", "the file", "another file"};
  for (int round = 0; round < 36; ++round) {
    const int start = round % 3;
    const auto delay = std::chrono::milliseconds(round / 3 * 2);
    SCOPED_TRACE(std::string("from ") + starts[start] + ", the file after " +
                 std::to_string(delay.count()) + " ms");
    const std::string file = FileUri(
        WriteFile("wb1-" + std::to_string(round) + ".htm", "<html><body>list</body></html>"));
    const std::string other =
        FileUri(WriteFile("other.htm", "<html><body>another file</body></html>"));
    navigations_.clear();
    pane_->Navigate(start == 0 ? sites + "help/index.htm" : start == 1 ? file : other);
    ASSERT_TRUE(WaitForNavigations(1));
    navigations_.clear();
    pane_->Navigate(sites + "home/wait_kune.htm");
    if (delay.count()) WaitUntil([] { return false; }, delay);
    pane_->Navigate(file);
    ASSERT_TRUE(WaitUntil([&] { return !navigations_.empty() && navigations_.back() == file; }, kLoad))
        << ::testing::PrintToString(navigations_);
    pane_->Navigate(sites + "help/index2.htm");
    ASSERT_TRUE(WaitUntil([&] { return navigations_.back() != file; }, kLoad));
    pane_->GoBack();
    EXPECT_TRUE(WaitUntil([&] { return navigations_.back() == file; }, kLoad))
        << ::testing::PrintToString(navigations_);
  }
}

// 読込中止 while a page is held: nothing arrived, so nothing is reported; before the page
// has committed the old one stays in view. The bar comes to rest once. Stopped before
// WebKit has even begun it, a navigation ends just as quietly.
TEST_F(PaneTest, AStoppedLoadIsNeverReported) {
  const std::string old_page = FileUri(WriteFile("old.htm", "<html><body>old</body></html>"));
  for (const std::string hold : {"hang", "stall", "at once"}) {
    SCOPED_TRACE(hold);
    navigations_.clear();
    pane_->Navigate(old_page);
    ASSERT_TRUE(WaitForNavigations(1));
    progress_.clear();
    if (hold == "at once") {
      pane_->Navigate(board_->BoardUrl() + "rimaso/");  // one the board answers at once
    } else {
      ASSERT_NO_FATAL_FAILURE(NavigateToAHeldPage(hold));
    }
    pane_->Stop();
    Settle();
    EXPECT_EQ(navigations_, std::vector<std::string>{old_page});
    if (hold != "stall") {
      EXPECT_EQ(pane_->LocationURL(), old_page);
    }
    if (hold != "at once") {
      EXPECT_EQ(Rests(), 1u);
    }
    EXPECT_TRUE(progress_.empty() || progress_.back() == std::make_pair(0, 0));
    board_->Control("/control/status?code=ok");
  }
}

TEST_F(PaneTest, BackAndForwardMoveThroughHistoryAndFailAtItsEnds) {
  EXPECT_THROW(pane_->GoBack(), Failure);
  EXPECT_THROW(pane_->GoForward(), Failure);
  const std::string first = FileUri(WriteFile("first.htm", "<html><body>1</body></html>"));
  const std::string second = board_->BoardUrl() + "oruki/";
  pane_->Navigate(first);
  ASSERT_TRUE(WaitForNavigations(1));
  EXPECT_THROW(pane_->GoBack(), Failure) << "one page only";
  pane_->Navigate(second);
  ASSERT_TRUE(WaitForNavigations(2));
  pane_->GoBack();
  ASSERT_TRUE(WaitForNavigations(3));
  EXPECT_EQ(navigations_[2], first);
  EXPECT_EQ(pane_->LocationURL(), first);
  pane_->GoForward();
  ASSERT_TRUE(WaitForNavigations(4));
  EXPECT_EQ(navigations_[3], second);
  EXPECT_THROW(pane_->GoForward(), Failure);
}

TEST_F(PaneTest, LocalFilesOpenByPathAndReadAsShiftJis) {
  // No title: the name is the file's; no charset declaration: Shift_JIS is assumed.
  const std::string untitled = WriteFile("wb1.htm", "<html><body>x</body></html>");
  pane_->Navigate(untitled);
  ASSERT_TRUE(WaitForNavigations(1));
  EXPECT_EQ(navigations_[0], FileUri(untitled));
  EXPECT_EQ(pane_->LocationName(), "wb1.htm");

  // "のばる" in Shift_JIS.
  const std::string titled =
      WriteFile("titled.htm", "<html><head><title>\x82\xCC\x82\xCE\x82\xE9</title></head></html>");
  std::string title_reported;
  sigc::connection watch =
      pane_->TitleChange.connect([&] { title_reported = pane_->LocationName(); });
  pane_->Navigate(titled);
  ASSERT_TRUE(WaitForNavigations(2));
  // The title often comes after the load has finished: the pane says when it does.
  EXPECT_TRUE(WaitUntil([&] { return title_reported == "のばる"; }, kLoad))
      << pane_->LocationName();
  watch.disconnect();

  EXPECT_THROW(pane_->Navigate("relative/wb1.htm"), Failure);
}

TEST_F(PaneTest, RefreshReloadsAPageButNeverPostsAFormAgain) {
  const std::string page = board_->BoardUrl() + "pelo/";
  pane_->Navigate(page);
  ASSERT_TRUE(WaitForNavigations(1));
  pane_->Refresh();
  ASSERT_TRUE(WaitForNavigations(2)) << "refresh of a plain page reloads it";

  // A form that posts itself as soon as it is shown, like a comment being sent.
  const std::string form =
      WriteFile("post.htm", "<html><body><form method=\"post\" action=\"" + board_->BoardUrl() +
                                "program/comment.php3\"><input name=\"name\" value=\"test\"></form>"
                                "<script>document.forms[0].submit();</script></body></html>");
  // The board lists one "METHOD /path?query" line per request.
  auto posts = [] {
    std::istringstream requests(board_->Requests());
    int count = 0;
    for (std::string line; std::getline(requests, line);)
      if (line.rfind("POST /program/comment.php3", 0) == 0) ++count;
    return count;
  };
  const int posts_before = posts();
  pane_->Navigate(form);
  ASSERT_TRUE(WaitForNavigations(4));  // the form page, then the script's answer
  EXPECT_NE(navigations_[3].find("comment.php3"), std::string::npos) << navigations_[3];
  EXPECT_EQ(posts(), posts_before + 1);
  pane_->Refresh();
  Settle();
  EXPECT_EQ(navigations_.size(), 4u);
  EXPECT_EQ(posts(), posts_before + 1) << board_->Requests();
}

TEST_F(PaneTest, ALinkAskingForANewWindowGoesToTheDesktopBrowser) {
  std::vector<std::string> opened;
  pane_->SetExternalOpener([&](const std::string& uri) { opened.push_back(uri); });
  // A scripted click stands in for the user's: let it ask for a window as a click would.
  webkit_settings_set_javascript_can_open_windows_automatically(
      webkit_web_view_get_settings(WEBKIT_WEB_VIEW(pane_->Widget().gobj())), TRUE);
  const std::string target = board_->BoardUrl() + "kunedo/";
  const std::string page = FileUri(WriteFile(
      "links.htm", "<html><body><a id=\"out\" target=\"_blank\" href=\"" + target +
                       "\">out</a><script>document.getElementById('out').click();</script>"
                       "</body></html>"));
  pane_->Navigate(page);
  ASSERT_TRUE(WaitForNavigations(1));
  ASSERT_TRUE(WaitUntil([&] { return !opened.empty(); }, kLoad));
  Settle();
  EXPECT_EQ(opened, std::vector<std::string>{target});
  EXPECT_EQ(navigations_, std::vector<std::string>{page}) << "the pane stays where it was";
  EXPECT_EQ(pane_->LocationURL(), page);
}

// A page the server does not answer says, after a moment, that it is on its way, and
// ends with the pane's own error page at the deadline instead of waiting for ever.
TEST_F(PaneTest, AnUnansweredLoadShowsItWaitsAndEndsWithTheErrorPageAtTheDeadline) {
  std::vector<std::string> waiting;
  pane_->LoadWaiting.connect([&](const std::string& url) { waiting.push_back(url); });
  pane_->SetLoadDeadline(3s);
  NavigateToAHeldPage("hang");
  const std::string url = board_->BoardUrl() + "rimaso/";
  ASSERT_TRUE(WaitUntil([&] { return !waiting.empty(); }, kLoad));
  EXPECT_EQ(waiting, std::vector<std::string>{url});
  EXPECT_TRUE(pane_->IsLoading());
  ASSERT_TRUE(WaitForNavigations(1));
  EXPECT_EQ(navigations_, std::vector<std::string>{url});
  EXPECT_FALSE(pane_->IsLoading());
  EXPECT_NE(Evaluate(*pane_, "document.body.innerText").find("時間内に応答がありませんでした"),
            std::string::npos);
  EXPECT_EQ(progress_.back(), std::make_pair(0, 0));

  // A page that answers at once says nothing of waiting.
  board_->Control("/control/status?code=ok");
  waiting.clear();
  pane_->Navigate(WriteFile("quick.htm", "<html><body>quick</body></html>"));
  ASSERT_TRUE(WaitForNavigations(2));
  Settle();
  EXPECT_TRUE(waiting.empty());
}

// The comment form as the client writes it: what is typed is reported from a world of our
// own, a post's outcome is reported, and a form shown with an empty box gets back the text
// kept for its room and thread.
TEST_F(PaneTest, ACommentFormReportsWhatIsTypedAndHowItsPostEnded) {
  std::vector<reader::protocol::FormTyped> typed;
  std::vector<bool> posts;
  pane_->PageMessage.connect([&](const std::string& message) {
    const auto m = reader::protocol::Parse(message);
    if (const auto* t = m ? std::get_if<reader::protocol::FormTyped>(&*m) : nullptr)
      typed.push_back(*t);
  });
  pane_->PostEnded.connect([&](bool accepted) { posts.push_back(accepted); });
  const auto form_to = [&](const std::string& action) {
    return WriteFile("comment.htm",
                     "<html><meta charset=\"utf-8\"><form method=\"POST\" action=\"" + action +
                         "\"><input type=\"hidden\" name=\"room_name\" value=\"kunedo\">"
                         "<input type=\"hidden\" name=\"num\" value=\"012345\">"
                         "<textarea name=\"msg\"></textarea><input type=\"submit\"></form></html>");
  };
  const std::string form = form_to("http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) +
                                   "/program/comment.php3");
  // The program hands the kept texts to a local page once it has arrived.
  const auto fill = [&] {
    reader::protocol::Send(*pane_, pane_->LocationURL(),
                           reader::protocol::FormFill{{{"kunedo", "000001", "別のスレッド"},
                                                       {"kunedo", "012345", "前に書いた\n文"}}});
  };
  pane_->Navigate(form);
  ASSERT_TRUE(WaitForNavigations(1));
  fill();
  const auto box = [&] {
    return Evaluate(*pane_, "document.querySelector('textarea').value");
  };
  EXPECT_TRUE(WaitUntil([&] { return box() == "前に書いた\n文"; }, kLoad)) << box();

  // Typing is told after a pause; sending tells it at once. The board is down: not accepted.
  Evaluate(*pane_,
           "const b = document.querySelector('textarea'); b.value = '書いた文';"
           "b.dispatchEvent(new Event('input', {bubbles: true})); ''");
  ASSERT_TRUE(WaitUntil([&] { return !typed.empty(); }, kLoad));
  EXPECT_EQ(typed.back().text, "書いた文");
  EXPECT_EQ(typed.back().room, "kunedo");
  EXPECT_EQ(typed.back().thread, "012345");
  EXPECT_EQ(typed.back().page, pane_->LocationURL());
  EXPECT_FALSE(typed.back().sending);
  Evaluate(*pane_, "document.querySelector('input[type=submit]').click(); ''");
  ASSERT_TRUE(WaitUntil([&] { return !posts.empty(); }, kLoad));
  EXPECT_TRUE(typed.back().sending);
  EXPECT_EQ(typed.back().text, "書いた文");
  EXPECT_EQ(posts, std::vector<bool>{false});

  // The board answers with an error: not accepted either.
  board_->Control("/control/status?code=500");
  form_to(board_->BoardUrl() + "program/comment.php3");
  const std::size_t before = navigations_.size();
  pane_->Navigate(form);
  ASSERT_TRUE(WaitForNavigations(before + 1));
  fill();
  ASSERT_TRUE(WaitUntil([&] { return box() == "前に書いた\n文"; }, kLoad)) << box();
  Evaluate(*pane_, "document.querySelector('input[type=submit]').click(); ''");
  ASSERT_TRUE(WaitUntil([&] { return posts.size() == 2; }, kLoad));
  EXPECT_EQ(posts.back(), false);

  // A page of the board is never watched nor filled, whatever its form holds.
  board_->Control("/control/status?code=ok");
  const std::size_t typed_before = typed.size();
  const std::size_t shown = navigations_.size();
  pane_->Navigate(board_->BoardUrl() + "kunedo/");
  ASSERT_TRUE(WaitForNavigations(shown + 1));
  Settle();
  EXPECT_EQ(typed.size(), typed_before);
}

}  // namespace
}  // namespace nobaru::platform::gtk
