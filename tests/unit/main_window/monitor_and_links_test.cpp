// The update monitor's tick and switch, the side links and the live-camera poll, on
// in-memory controls with a fake fetch that answers background requests when told.
#include <filesystem>
#include <fstream>

#include "core/cp932.h"
#include "core/text_file.h"
#include "main_window/form_main_fixture.h"
#include "main_window/live_cam.h"

namespace nobaru::testing {
namespace {

constexpr std::size_t kPelo = 0, kOruki = 1, kKunedo = 3;
constexpr Rgb kBlue{0, 0, 255};

// The monitor's request for a room on the fixture's day, 2002/01/11.
std::string TodayRequest(const std::string& key) {
  return "http://board.test/program/search_exec.php3?room_name=" + key + "&room_name_" + key +
         "=ON&all_text=&kwd=&method=AND&days=3&date2=1&by=2002&bm=01&bd=11&ay=2002&am=01&ad=11";
}

// A search result page whose first match is `first`.
std::string ResultPage(const std::string& first) {
  return "<html><head><title>検索結果</title></head><body><div class=\"list\">\r\n<p>" + first +
         " <a href=\"../pelo/000123_4.html\" target=\"_blank\">春の話</a></p>\r\n</div>";
}

class Monitor : public FormMainTest {
 protected:
  void SetUp() override { form->Form_Load(); }

  std::string LogPath() const { return Folder() + "log/update.log"; }
  std::vector<std::string> LogLines() const { return ReadTextLines(LogPath()); }
  void WriteLog(const std::vector<std::string>& lines) const { WriteTextLines(LogPath(), lines); }

  // One tick, with its answer (if it asked anything) delivered at once.
  void Tick() {
    form->timUpdate_Timer();
    fetch.FinishBackground();
  }
};

TEST_F(Monitor, ACycleOfNineTicksAsksEachRoomOnceInItsOrder) {
  const char* expected_room[] = {"pelo",   "oruki",  "zabegata", nullptr, nullptr,
                                 "kunedo", "tabeno", "rimaso",   nullptr};
  for (int tick = 0; tick < 9; ++tick) {
    SCOPED_TRACE(tick);
    fetch.requests.clear();
    EXPECT_EQ(form->update_counter, tick);
    Tick();
    if (expected_room[tick]) {
      EXPECT_EQ(fetch.requests, std::vector<std::string>{TodayRequest(expected_room[tick])});
      EXPECT_EQ(form->surl, TodayRequest(expected_room[tick]));
    } else {
      EXPECT_TRUE(fetch.requests.empty());
      EXPECT_EQ(form->surl, "http://board.test/program/search_exec.php3?");
    }
    EXPECT_EQ(LogLines().size(), 8u) << "idle ticks rewrite the log too";
  }
  EXPECT_EQ(form->update_counter, 0);
  fetch.requests.clear();
  Tick();
  EXPECT_EQ(fetch.requests, std::vector<std::string>{TodayRequest("pelo")});
}

// A room never examined has no fingerprint to compare with: its first answer is stored,
// not news. The first cycle of a first run lights nothing and tells nothing.
TEST_F(Monitor, FirstRunStoresEachRoomsFirstAnswerAndLightsNothing) {
  ASSERT_FALSE(std::filesystem::exists(LogPath()));
  desktop_notice.active = false;
  for (const Room& room : RoomTable)
    fetch.pages[TodayRequest(std::string(room.RoomKey))] =
        ResultPage("●[" + std::string(room.RoomKey) + "]");
  fetch.pages[TodayRequest("tabeno")] = "";  // nothing to store yet
  for (int tick = 0; tick < 9; ++tick) Tick();
  for (std::size_t i = 0; i < kRoomCount; ++i) EXPECT_EQ(indicators[i].fill, IndicatorOff) << i;
  EXPECT_TRUE(desktop_notice.sent.empty());
  const std::vector<std::string> first_cycle{"●[pelo] <a href=\"../", "●[oruki] <a href=\"..",
                                             "●[zabegata] <a href=", "",
                                             "",                     "●[kunedo] <a href=\".",
                                             "",                     "●[rimaso] <a href=\"."};
  EXPECT_EQ(LogLines(), first_cycle);

  // From the second cycle on a change is news, also for a room first seen late.
  fetch.pages[TodayRequest("pelo")] = ResultPage("●[pelo2]");
  fetch.pages[TodayRequest("tabeno")] = ResultPage("●[tabeno]");
  for (int tick = 0; tick < 9; ++tick) Tick();
  EXPECT_EQ(indicators[kPelo].fill, IndicatorOn);
  EXPECT_EQ(indicators[4].fill, IndicatorOff) << "tabeno's first answer";
  EXPECT_EQ(desktop_notice.sent.size(), 1u);

  // A log an earlier release wrote: its own path stood for every room not yet examined.
  WriteLog({"●[pelo2] <a href=\"..", LogPath(), LogPath(), LogPath(), LogPath(), LogPath(),
            LogPath(), LogPath()});
  indicators[kPelo].fill = IndicatorOff;
  Tick();
  Tick();
  EXPECT_EQ(indicators[kOruki].fill, IndicatorOff);
  EXPECT_EQ(LogLines()[1], "●[oruki] <a href=\"..");
}

TEST_F(Monitor, ALitIndicatorStaysLitAndAnUnchangedPageLightsNothing) {
  const std::string print = "●[000123-4] <a href=";
  WriteLog({print, print, "3", "4", "5", "6", "7", "8"});
  fetch.pages[TodayRequest("pelo")] = ResultPage("●[000123-4]");
  fetch.pages[TodayRequest("oruki")] = ResultPage("●[000123-4]");
  indicators[kPelo].fill = IndicatorOn;
  Tick();
  Tick();
  EXPECT_EQ(indicators[kPelo].fill, IndicatorOn);
  EXPECT_EQ(indicators[kOruki].fill, IndicatorOff);

  fetch.pages[TodayRequest("kunedo")] = ResultPage("●[000200-9]");
  form->update_counter = 5;
  Tick();
  EXPECT_EQ(indicators[kKunedo].fill, IndicatorOn);
  EXPECT_EQ(LogLines()[5], "●[000200-9] <a href=");
  EXPECT_EQ(LogLines()[3], "4") << "lines 4 and 5 are carried unchanged";
  EXPECT_EQ(LogLines()[4], "5");
}

TEST_F(Monitor, AFailedFetchOrAnEmptyPageKeepsTheStoredValueAndSaysSoOnce) {
  const std::vector<std::string> stored{"●old", "b", "c", "d", "e", "f", "g", "h"};
  WriteLog(stored);
  // No page for pelo: the fetch fails.
  Tick();
  EXPECT_EQ(indicators[kPelo].fill, IndicatorOff);
  EXPECT_EQ(LogLines(), stored);
  EXPECT_EQ(textURL.text, "更新告知：pelo熱の新着を確かめられませんでした");
  EXPECT_EQ(Shape10.tooltip, "更新告知：9:05 にpelo熱の新着を確かめられませんでした");

  textURL.text = "表示したいスレッドをクリックしてください。";
  fetch.pages[TodayRequest("oruki")] = "";
  Tick();
  EXPECT_EQ(LogLines(), stored);
  EXPECT_EQ(textURL.text, "表示したいスレッドをクリックしてください。")
      << "said once, not every tick";

  fetch.pages[TodayRequest("zabegata")] = ResultPage("●c");
  Tick();
  EXPECT_EQ(Shape10.tooltip, "更新告知：9:05 にザベ熱の新着を確かめました");
  EXPECT_EQ(LogLines()[2], "●c <a href=\"../pelo/");
}

TEST_F(Monitor, AFingerprintWithALineBreakKeepsTheLogAtEightLines) {
  fetch.pages[TodayRequest("pelo")] = "<p>●[1-2]\r\nnext line";
  Tick();
  ASSERT_EQ(LogLines().size(), 8u);
  EXPECT_EQ(LogLines()[0], "●[1-2]");
  indicators[kPelo].fill = IndicatorOff;
  for (int i = 0; i < 9; ++i) Tick();  // the same page a cycle later: no change
  EXPECT_EQ(indicators[kPelo].fill, IndicatorOff);
}

TEST_F(Monitor, ABrokenByteInThePageIsNoChangeTheNextTime) {
  fetch.pages[TodayRequest("pelo")] = "●" + Cp932ToUtf8("\x82") + "[1-2]";
  Tick();
  indicators[kPelo].fill = IndicatorOff;
  for (int i = 0; i < 9; ++i) Tick();
  EXPECT_EQ(indicators[kPelo].fill, IndicatorOff);
}

TEST_F(Monitor, WithoutALogFolderNothingLightsAndTheFailureIsSaidOnce) {
  std::filesystem::remove_all(Folder() + "log");
  for (const Room& room : RoomTable)
    fetch.pages[TodayRequest(std::string(room.RoomKey))] = ResultPage("●a");
  Tick();
  EXPECT_EQ(textURL.text, "更新告知：log/update.log に書き込めませんでした");
  textURL.text = "";
  fetch.pages[TodayRequest("pelo")] = ResultPage("●b");
  for (int i = 0; i < 9; ++i) Tick();
  // Nothing survives from one tick to the next, so nothing is ever known to have changed.
  EXPECT_EQ(indicators[kPelo].fill, IndicatorOff);
  EXPECT_EQ(textURL.text, "");
  EXPECT_FALSE(std::filesystem::exists(Folder() + "log"));
}

TEST_F(Monitor, RoomsWithTheirFlagOffAreExaminedToo) {
  for (std::size_t i = 0; i < kRoomCount; ++i) form->RoomFlag(i) = "0";
  WriteLog({"●old", "b", "c", "d", "e", "f", "g", "h"});
  fetch.pages[TodayRequest("pelo")] = ResultPage("●a");
  Tick();
  EXPECT_EQ(indicators[kPelo].fill, IndicatorOn);
}

TEST_F(Monitor, TheFirstTickAfterMidnightAsksAboutTheNewDay) {
  clock.now = DateTime{2002, 1, 1, 0, 0, 30};
  form->timUpdate_Timer();
  EXPECT_EQ(fetch.requests.back(),
            "http://board.test/program/search_exec.php3?room_name=pelo&room_name_pelo=ON"
            "&all_text=&kwd=&method=AND&days=3&date2=1&by=2002&bm=01&bd=01&ay=2002&am=01&ad=01");
}

TEST_F(Monitor, TheSwitchTurnsTheMonitorOffAndOnAgainAtPelo) {
  form->update_counter = 5;
  indicators[kOruki].fill = IndicatorOn;
  form->cmdUpdate_Click();
  EXPECT_EQ(form->update, 0);
  EXPECT_FALSE(timUpdate.enabled);
  EXPECT_EQ(Shape10.fill, kBlue);
  EXPECT_EQ(form->update_counter, 5) << "switching off keeps the place in the cycle";

  form->cmdUpdate_Click();
  EXPECT_EQ(form->update, 1);
  EXPECT_TRUE(timUpdate.enabled);
  EXPECT_EQ(Shape10.fill, MarkerLit);
  EXPECT_EQ(form->update_counter, 0);
  EXPECT_EQ(indicators[kOruki].fill, IndicatorOn) << "the switch leaves the indicators alone";
  EXPECT_FALSE(std::filesystem::exists(LogPath())) << "and the log";
  EXPECT_TRUE(fetch.requests.empty());

  form->timUpdate_Timer();
  EXPECT_EQ(fetch.requests, std::vector<std::string>{TodayRequest("pelo")});
}

// The tick's fetch goes on in the background; what the user does meanwhile runs at once.
TEST_F(Monitor, ClicksRunWhileTheAnswerIsOutAndTheTickNeverReEnters) {
  WriteLog({"●old", "●old", "c", "d", "e", "f", "g", "h"});
  fetch.pages[TodayRequest("pelo")] = ResultPage("●new");
  fetch.pages[TodayRequest("oruki")] = ResultPage("●new");
  form->timUpdate_Timer();
  ASSERT_EQ(fetch.PendingBackground(), 1u);
  EXPECT_EQ(form->update_counter, 1);

  form->RoomButton_Click(kOruki);  // runs now, not after the fetch
  EXPECT_EQ(form->para0, "oruki");
  form->timUpdate_Timer();  // an expiry while the answer is out is dropped
  EXPECT_EQ(fetch.requests.size(), 1u);
  EXPECT_EQ(form->update_counter, 1);

  // Switched off and on while the answer is out: the next tick still starts at pelo.
  form->cmdUpdate_Click();
  form->cmdUpdate_Click();
  ASSERT_TRUE(fetch.FinishBackground());
  EXPECT_EQ(indicators[kPelo].fill, IndicatorOn);
  EXPECT_EQ(form->update_counter, 0);

  // oruki's answer comes after the user chose the room: the choice came later, it stays out.
  form->update_counter = 1;
  form->timUpdate_Timer();
  form->RoomButton_Click(kOruki);
  fetch.FinishBackground();
  EXPECT_EQ(indicators[kOruki].fill, IndicatorOff);
  EXPECT_EQ(LogLines()[1], "●new <a href=\"../pel") << "the fingerprint is kept all the same";
}

// A room that lights while the user works elsewhere is told on the desktop, once until the
// room has been looked at; with the window in front the lamp is enough.
TEST_F(Monitor, ALitRoomIsNoticedOnceWhenTheWindowIsNotActive) {
  constexpr std::size_t kTabeno = 4;
  const std::string notice = "タベノ物語に新しい書き込みがあります";
  WriteLog({"a", "b", "c", "d", "e", "f", "●old", "h"});
  for (const bool active : {false, true}) {
    SCOPED_TRACE(active ? "active" : "inactive");
    desktop_notice.active = active;
    desktop_notice.sent.clear();
    indicators[kTabeno].fill = IndicatorOff;
    auto examine_tabeno = [&](const std::string& first) {
      fetch.pages[TodayRequest("tabeno")] = ResultPage(first);
      form->update_counter = 6;
      Tick();
    };
    examine_tabeno(active ? "●[000300-1]" : "●[000400-1]");
    EXPECT_EQ(indicators[kTabeno].fill, IndicatorOn);
    using Sent = std::vector<std::pair<std::size_t, std::string>>;
    const Sent expected = active ? Sent{} : Sent{{kTabeno, notice}};
    EXPECT_EQ(desktop_notice.sent, expected);

    // Changed again while still lit: no second notice. Unchanged: none either.
    examine_tabeno(active ? "●[000300-2]" : "●[000400-2]");
    examine_tabeno(active ? "●[000300-2]" : "●[000400-2]");
    EXPECT_EQ(desktop_notice.sent.size(), active ? 0u : 1u);

    // Once the room has been chosen, the next change is news again.
    form->RoomButton_Click(kTabeno);
    examine_tabeno(active ? "●[000300-3]" : "●[000400-3]");
    EXPECT_EQ(desktop_notice.sent.size(), active ? 0u : 2u);
  }
}

TEST_F(Monitor, ClosingTheWindowDropsAnAnswerStillOut) {
  form->timUpdate_Timer();
  form->Timer1_Timer();
  ASSERT_EQ(fetch.PendingBackground(), 2u);
  form.reset();
  EXPECT_EQ(fetch.PendingBackground(), 0u);
  EXPECT_FALSE(fetch.FinishBackground());
}

class MonitorBeforeLoad : public FormMainTest {};

TEST_F(MonitorBeforeLoad, WithoutAProgramFolderTheLogIsNeitherReadNorWrittenElsewhere) {
  // A start-up that failed leaves Path_Name empty: the working folder is no place for the log,
  // even when it has a "log" folder of its own.
  std::filesystem::create_directories(Folder() + "log");
  const auto working = std::filesystem::current_path();
  std::filesystem::current_path(Folder());
  fetch.pages[TodayRequest("pelo")] = ResultPage("●a");
  form->timUpdate_Timer();
  fetch.FinishBackground();
  std::filesystem::current_path(working);
  EXPECT_EQ(indicators[kPelo].fill, IndicatorOff) << "no fingerprint to compare with";
  EXPECT_TRUE(std::filesystem::is_empty(Folder() + "log"));
  EXPECT_EQ(textURL.text, "更新告知：log/update.log に書き込めませんでした");
}

class Links : public FormMainTest {};

TEST_F(Links, EachButtonOpensItsPages) {
  struct Case {
    const char* button;
    void (main_window::FormMain::*click)();
    std::vector<std::string> wb1, wb2;
  } cases[] = {
      {"commandHowtouse",
       &main_window::FormMain::commandHowtouse_Click,
       {},
       {"http://sites.test/help/index.htm"}},
      {"commandChat2",
       &main_window::FormMain::commandChat2_Click,
       {"http://sites.test/home/chat.htm"},
       {"http://sites.test/home/white.htm"}},
      {"commandCT",
       &main_window::FormMain::commandCT_Click,
       {"http://board.test/"},
       {"http://sites.test/home/index2.htm"}},
      {"Command1", &main_window::FormMain::Command1_Click, {"http://sites.test/show/"}, {}},
      {"Command2", &main_window::FormMain::Command2_Click, {"http://sites.test/radio/"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    WB1.history.clear();
    WB1.index = -1;
    WB2.history.clear();
    WB2.index = -1;
    ((*form).*c.click)();
    EXPECT_EQ(WB1.history, c.wb1);
    EXPECT_EQ(WB2.history, c.wb2);
  }
}

class LiveCamPoll : public FormMainTest {
 protected:
  void Poll(const std::string* page) {
    if (page)
      fetch.pages[endpoints_.LiveCamDirectoryUrl] = *page;
    else
      fetch.pages.erase(endpoints_.LiveCamDirectoryUrl);
    form->Timer1_Timer();
    ASSERT_TRUE(fetch.FinishBackground());
  }
};

TEST_F(LiveCamPoll, TheLabelFollowsEachPollAndAFailureIsSaidOnce) {
  const std::string on = "<li><a href=\"x\" target=\"_blank\"><b>ぴよけらライブカム</b></a></li>";
  const std::string off = "<li class=\"off\"><b>ぴよけらライブカム</b>（放送休止中）</li>";
  Poll(&on);
  EXPECT_EQ(fetch.requests.back(), endpoints_.LiveCamDirectoryUrl);
  EXPECT_EQ(form->surl, endpoints_.LiveCamDirectoryUrl);
  EXPECT_EQ(Label5.back, (Rgb{0, 255, 255}));
  EXPECT_EQ(Label5.caption, "ぴよけらライブカム動作中");
  EXPECT_EQ(Label5.tooltip, "9:05 に確かめました");

  Poll(&off);
  EXPECT_EQ(Label5.back, (Rgb{128, 128, 128}));
  EXPECT_EQ(Label5.caption, "ぴよけらライブカム");

  Poll(&on);
  Poll(nullptr);  // the directory cannot be fetched: off, and said
  EXPECT_EQ(Label5.back, (Rgb{128, 128, 128}));
  EXPECT_EQ(Label5.caption, "ぴよけらライブカム");
  EXPECT_EQ(Label5.tooltip, "9:05 にライブカメラの一覧を読めませんでした");
  EXPECT_EQ(textURL.text, "ぴよけらライブカムの状態を確かめられませんでした");
  textURL.text = "";
  Poll(nullptr);
  EXPECT_EQ(textURL.text, "") << "once, until a poll succeeds again";
}

TEST_F(LiveCamPoll, APollWhoseAnswerIsOutIsNotStartedAgain) {
  form->Timer1_Timer();
  form->Timer1_Timer();
  EXPECT_EQ(fetch.requests.size(), 1u);
  EXPECT_EQ(fetch.PendingBackground(), 1u);
}

}  // namespace
}  // namespace nobaru::testing
