// The update monitor, the side links and the live-camera label in the real main window
// against nobaru-board: a post lights its room, the camera toggle turns the label, and a
// hanging board never holds a click.
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "core/cp932.h"
#include "core/text_file.h"
#include "main_window/form_main_view.h"
#include "main_window_fixture.h"
#include "platform/event_gate.h"
#include "platform/gtk/desktop_services.h"
#include "platform/gtk/nested_wait.h"

namespace nobaru::e2e {
namespace {

using namespace std::chrono_literals;
using platform::gtk::WaitUntil;

constexpr std::size_t kPelo = 0, kTabeno = 4;
constexpr Rgb kCyan{0, 255, 255}, kGrey{128, 128, 128}, kBlue{0, 0, 255};

class MonitorWindow : public MainWindowFixture {
 protected:
  MonitorWindow() : MainWindowFixture("nobaru-monitor-") {}

  void BeforeWindow() override {
    board_->Send("POST", board_->SitesUrl() + "control/camera?state=off");
  }

  main_window::FormMain& form() { return view_->form(); }
  std::string LogPath() const { return dir_ + "log/update.log"; }

  // One tick of the monitor at `counter`, through the gate as the timer runs it, and its answer.
  void TickAt(std::int16_t counter) {
    form().update_counter = counter;
    platform::ProgramGate().Post([this] { form().timUpdate_Timer(); });
    ASSERT_TRUE(WaitUntil([&] { return !form().MonitorAnswerOut(); }, kLoad));
  }
  void PollCamera() {
    platform::ProgramGate().Post([this] { form().Timer1_Timer(); });
    ASSERT_TRUE(WaitUntil([&] { return !form().LiveCamAnswerOut(); }, kLoad));
  }

  // Whether the board has logged a request containing `what`, within 10 s; the window's
  // loop keeps running meanwhile.
  bool BoardReceived(const std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (board_->Requests().find(what) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      WaitUntil([] { return false; }, 100ms);
    }
    return true;
  }

  // Posts a comment to the newest thread of the room, as the board's form does.
  void PostComment(const std::string& room) {
    const std::string page = board_->Send("GET", board_->BoardUrl() + room + "/");
    std::smatch number;
    ASSERT_TRUE(std::regex_search(page, number, std::regex(room + "/([0-9]{6})_")));
    board_->Send("POST", board_->BoardUrl() + "program/comment.php3",
                 "room_name=" + room + "&num=" + number[1].str() + "&name=monitor&msg=hello");
  }
};

TEST_F(MonitorWindow, APostLightsItsRoomOnTheNextTickForItAndChoosingTheRoomPutsItOut) {
  // First run: no log yet, so the first answer is stored, not news.
  TickAt(0);
  EXPECT_EQ(view_->IndicatorShape(kPelo).FillColor(), IndicatorOff);
  ASSERT_EQ(ReadTextLines(LogPath()).size(), 8u);

  TickAt(0);
  EXPECT_EQ(view_->IndicatorShape(kPelo).FillColor(), IndicatorOff) << "nothing new";

  PostComment("pelo");
  board_->Control("/control/requests?clear=1");
  TickAt(0);
  EXPECT_EQ(view_->IndicatorShape(kPelo).FillColor(), IndicatorOn);
  const DateTime today = LocalNow();
  const std::string date = ClockText(today);
  EXPECT_NE(board_->Requests().find("GET /program/search_exec.php3?room_name=pelo&room_name_pelo=ON"
                                    "&all_text=&kwd=&method=AND&days=3&date2=1&by=" +
                                    date.substr(0, 4) + "&bm=" + date.substr(5, 2) +
                                    "&bd=" + date.substr(8, 2)),
            std::string::npos)
      << board_->Requests();
  const auto lines = ReadTextLines(LogPath());
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_TRUE(lines[0].starts_with("●[")) << lines[0];
  for (std::size_t i = 1; i < kRoomCount; ++i)
    EXPECT_EQ(view_->IndicatorShape(i).FillColor(), IndicatorOff) << i;

  Click("cmdRoomPelo");
  EXPECT_EQ(view_->IndicatorShape(kPelo).FillColor(), IndicatorOff);
}

TEST_F(MonitorWindow, TheTimersDriveBothPollsAndTheSwitchStopsTheMonitor) {
  board_->Send("POST", board_->SitesUrl() + "control/camera?state=on");
  view_->SetTimerIntervalsForTest(300);
  // The first tick examines pelo; with no log yet its answer is stored.
  EXPECT_TRUE(WaitUntil(
      [&] {
        return std::filesystem::exists(LogPath()) && ReadTextLines(LogPath())[0].starts_with("●");
      },
      kLoad));
  EXPECT_EQ(view_->IndicatorShape(kPelo).FillColor(), IndicatorOff);
  EXPECT_TRUE(WaitUntil([&] { return view_->Label5().BackColor() == kCyan; }, kLoad));
  EXPECT_EQ(view_->label("Label5").get_text(), "ぴよけらライブカム動作中");

  Click("cmdUpdate");
  EXPECT_EQ(view_->Shape10().FillColor(), kBlue);
  EXPECT_FALSE(view_->timUpdate().Enabled());
  EXPECT_EQ(form().update, 0);
  Click("cmdUpdate");
  EXPECT_EQ(view_->Shape10().FillColor(), MarkerLit);
  EXPECT_TRUE(view_->timUpdate().Enabled());
  EXPECT_EQ(form().update, 1);
  EXPECT_EQ(form().update_counter, 0);
}

TEST_F(MonitorWindow, TheCameraLabelFollowsTheShowsCamera) {
  EXPECT_EQ(view_->label("Label5").get_text(), "ぴよけらライブカム");
  board_->Send("POST", board_->SitesUrl() + "control/camera?state=on");
  PollCamera();
  EXPECT_EQ(view_->Label5().BackColor(), kCyan);
  EXPECT_EQ(view_->label("Label5").get_text(), "ぴよけらライブカム動作中");

  board_->Send("POST", board_->SitesUrl() + "control/camera?state=off");
  PollCamera();
  EXPECT_EQ(view_->Label5().BackColor(), kGrey);
  EXPECT_EQ(view_->label("Label5").get_text(), "ぴよけらライブカム");
}

// The companion sites are served by the board's own process here, as the camera
// directory may share a server with the board: while it is stopped the check fails and
// says when; the directory answering again changes nothing until the next minute's check
// reads it.
class CameraDownTime : public MonitorWindow {
 protected:
  void BeforeWindow() override {
    MonitorWindow::BeforeWindow();
    port_ = std::to_string(nobaru::testing::ClosedLoopbackPort());
    own_ = std::make_unique<nobaru::testing::BoardProcess>(std::vector<std::string>{"--port", port_});
    endpoints_.LiveCamDirectoryUrl = BoardEndpoints(*own_).LiveCamDirectoryUrl;
  }
  std::string Tip() { return view_->label("Label5").get_tooltip_text(); }

  std::string port_;
  std::unique_ptr<nobaru::testing::BoardProcess> own_;
};

TEST_F(CameraDownTime, ACheckWhileTheSitesAreDownSaysSoUntilTheNextCheckReadsThem) {
  PollCamera();
  EXPECT_NE(Tip().find("に確かめました"), std::string::npos) << Tip();

  own_->Stop();
  view_->entry("textURL").set_text("");
  PollCamera();
  EXPECT_EQ(view_->Label5().BackColor(), kGrey);
  EXPECT_NE(Tip().find("にライブカメラの一覧を読めませんでした"), std::string::npos) << Tip();
  EXPECT_EQ(Text("textURL"), "ぴよけらライブカムの状態を確かめられませんでした");

  // Back on the same ports: the directory answers, the label still tells the last check.
  own_ = std::make_unique<nobaru::testing::BoardProcess>(std::vector<std::string>{"--port", port_});
  ASSERT_EQ(BoardEndpoints(*own_).LiveCamDirectoryUrl, endpoints_.LiveCamDirectoryUrl);
  EXPECT_NE(Cp932ToUtf8(own_->Send("GET", endpoints_.LiveCamDirectoryUrl)).find("ライブカメラ一覧"),
            std::string::npos);
  EXPECT_NE(Tip().find("読めませんでした"), std::string::npos) << Tip();

  PollCamera();
  EXPECT_NE(Tip().find("に確かめました"), std::string::npos) << Tip();
}

TEST_F(MonitorWindow, AHangingBoardDoesNotHoldAClick) {
  board_->Control("/control/requests?clear=1");
  board_->Control("/control/status?code=hang");
  platform::ProgramGate().Post([this] { form().timUpdate_Timer(); });
  ASSERT_TRUE(form().MonitorAnswerOut());
  EXPECT_FALSE(platform::ProgramGate().Busy()) << "the tick does not wait for its answer";

  // The click's handler runs at once, while the tick's fetch still waits on the board.
  Click("cmdRoomTabeno");
  EXPECT_EQ(form().para0, "tabeno");
  EXPECT_TRUE(form().MonitorAnswerOut());

  // The board gives up on the held request: the check failed, nothing lights, and it is said.
  ASSERT_TRUE(BoardReceived("GET /program/search_exec.php3?room_name=pelo")) << "and holds it";
  EXPECT_TRUE(form().MonitorAnswerOut());
  board_->Control("/control/status?code=ok");
  ASSERT_TRUE(WaitUntil([&] { return !form().MonitorAnswerOut(); }, kLoad));
  EXPECT_EQ(view_->IndicatorShape(kPelo).FillColor(), IndicatorOff);
  EXPECT_EQ(view_->IndicatorShape(kTabeno).FillColor(), IndicatorOff);
  EXPECT_EQ(view_->entry("textURL").get_text(), "更新告知：pelo熱の新着を確かめられませんでした");
}

TEST_F(MonitorWindow, ClosingWhileAPollWaitsStillWritesTheSettings) {
  board_->Control("/control/status?code=hang");
  platform::ProgramGate().Post([this] {
    form().timUpdate_Timer();
    form().Timer1_Timer();
  });
  ASSERT_TRUE(form().MonitorAnswerOut());
  const auto started = std::chrono::steady_clock::now();
  view_->close();
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(dir_ + "nobaru.ini"); }, kLoad));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "closing waited for the board";
  EXPECT_TRUE(WaitUntil([&] { return !view_->is_visible(); }, kLoad));
  EXPECT_FALSE(std::filesystem::exists(LogPath())) << "the tick's answer never came";
}

TEST_F(MonitorWindow, TheSideButtonsOpenTheirPages) {
  struct Case {
    const char* button;
    std::string wb1, wb2;  // empty: that pane is left alone
  } cases[] = {
      {"commandCT", endpoints_.BoardBaseUrl, endpoints_.HomeSiteBaseUrl + "index2.htm"},
      {"commandHowtouse", "", endpoints_.HelpSiteBaseUrl + "index.htm"},
      {"commandChat2", endpoints_.HomeSiteBaseUrl + "chat.htm",
       endpoints_.HomeSiteBaseUrl + "white.htm"},
      {"Command1", endpoints_.ShowSiteUrl, ""},
      {"Command2", endpoints_.RadioSiteUrl, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const std::string wb1_before = view_->wb1().LocationURL();
    const std::string wb2_before = view_->wb2().LocationURL();
    Click(c.button);
    const std::string wb1 = c.wb1.empty() ? wb1_before : c.wb1;
    const std::string wb2 = c.wb2.empty() ? wb2_before : c.wb2;
    EXPECT_TRUE(WaitUntil(
        [&] { return view_->wb1().LocationURL() == wb1 && view_->wb2().LocationURL() == wb2; },
        kLoad))
        << view_->wb1().LocationURL() << " / " << view_->wb2().LocationURL();
  }
}

}  // namespace
}  // namespace nobaru::e2e
