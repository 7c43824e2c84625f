/*
 * Builds a FormMain over fake controls and services so a test can call its handlers and then
 * inspect what the fakes saw. The constructor gives each fixture its own folder under the system
 * temporary path, passes it as the first field of FolderChoice, and the destructor removes it
 * again. Controls() and Services() wire the form to the fixture's members. Each service callback
 * either bumps a counter, records its arguments, or reads a field such as steady_ms or
 * window_shown, so a test steers the form by assigning those fields before calling into it.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "doubles/fakes.h"
#include "main_window/form_main.h"

namespace nobaru::testing {

// A main window on in-memory controls, with its program folder in a fresh temporary folder.
class FormMainTest : public ::testing::Test {
 protected:
  // Every fake member is already constructed when this body runs, so Controls() and Services()
  // below can take them.
  FormMainTest() {
    // The process id keeps parallel test processes apart, and counter_ keeps successive fixtures
    // in one process apart.
    dir_ = std::filesystem::temp_directory_path() /
           ("nobaru-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    // Clearing first keeps files left by an earlier run with the same pid and count out of this
    // test.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    endpoints_ = Endpoints{"http://board.test/",
                           "http://sites.test/home/",
                           "http://sites.test/help/",
                           "http://sites.test/searchhelp/",
                           "http://sites.test/radio/",
                           "http://sites.test/show/",
                           "http://sites.test/system/mrcamlink/index.cgi?action=listview&cate=8_2"};
    // The lambda reads form only when Change fires, so a change fired before make_unique returns
    // would find form still null.
    textLast_Access.Change = [this] { form->textLast_Access_Change(); };
    form = std::make_unique<main_window::FormMain>(
        Controls(), Services(), endpoints_, main_window::FolderChoice{dir_.string(), "", "", ""});
  }
  // Runs before the members are destroyed, so the folder is gone while form still exists.
  ~FormMainTest() override { std::filesystem::remove_all(dir_); }

  // The trailing slash matches the form's Path_Name, which tests compare against this.
  std::string Folder() const { return dir_.string() + "/"; }

  main_window::FormMainControls Controls() {
    main_window::FormMainControls c{.WB1 = WB1,
                                    .WB2 = WB2,
                                    .textURL = textURL,
                                    .textMSGNo = textMSGNo,
                                    .txtAllComment = txtAllComment,
                                    .txtLastCommentNo = txtLastCommentNo,
                                    .textLast_Access = textLast_Access,
                                    .textIP = textIP,
                                    .chkSaikin = chkSaikin,
                                    .ProgressBar1 = ProgressBar1,
                                    .Shape10 = Shape10,
                                    .Label5 = Label5,
                                    .Timer1 = Timer1,
                                    .timUpdate = timUpdate,
                                    .MarkerShape = {},
                                    .IndicatorShape = {},
                                    .RoomImage = {}};
    // Each room gets pointers into the fixture's arrays, one entry per index up to kRoomCount.
    for (std::size_t i = 0; i < kRoomCount; ++i) {
      c.MarkerShape[i] = &markers[i];
      c.IndicatorShape[i] = &indicators[i];
      c.RoomImage[i] = &images[i];
    }
    // These two are handed over as pointers after the initializer rather than inside it.
    c.cmdWatch = &cmdWatch;
    c.cmdLive = &cmdLive;
    return c;
  }

  main_window::FormMainServices Services() {
    // Members left as {} stay empty callbacks.
    return {.Inet1 = fetch,
            .clock = clock,
            .clipboard = clipboard,
            .local_ip = [] { return std::string("192.0.2.7"); },
            .move_top_left = [this] { ++moved; },
            .close_window = [this] { ++closed; },
            .show_settei = [this] { ++settei_shown; },
            .show_chat = [this] { ++chat_shown; },
            .show_watch_list = {},
            .tell_user = {},
            .offer_quit = {},
            .desktop_notice = &desktop_notice,
            .steady_ms = [this] { return steady_ms; },
            .watched_changed = [this] { ++watched_changes; },
            .to_window = {},
            .show_log_search = {},
            .confirm_hide =
                [this](reader::HideKind kind, const reader::HideProposal& proposal) {
                  // Requests are kept in arrival order, so a test can check both how many
                  // confirmations were asked and what each proposed.
                  hide_asked.emplace_back(kind, proposal);
                },
            .show_hide_list = [this](const std::string& word) { hide_list_shown.push_back(word); },
            .window_shown = [this] { return window_shown; }};
  }

  fakes::Pane WB1, WB2;
  fakes::TextBox textURL, textMSGNo, txtAllComment, txtLastCommentNo, textLast_Access, textIP;
  fakes::CheckBox chkSaikin;
  fakes::ProgressBar ProgressBar1;
  fakes::Shape Shape10;
  fakes::Label Label5;
  fakes::Timer Timer1, timUpdate;
  std::array<fakes::Shape, kRoomCount> markers;
  std::array<fakes::Shape, kRoomCount> indicators;
  std::array<fakes::Picture, kRoomCount> images;
  fakes::Fetch fetch;
  fakes::Clock clock;
  fakes::Clipboard clipboard;
  fakes::DesktopNotice desktop_notice;
  // What the confirmation before hiding was asked to show; what "非表示の設定" opened with.
  std::vector<std::pair<reader::HideKind, reader::HideProposal>> hide_asked;
  std::vector<std::string> hide_list_shown;
  int moved = 0, closed = 0, settei_shown = 0, chat_shown = 0, watched_changes = 0;
  // Starts well above zero. Tests advance it by hand, and the form reads it through steady_ms.
  std::int64_t steady_ms = 1000000;  // the checks' clock
  fakes::Button cmdWatch;
  fakes::Toggle cmdLive;
  // Read by the window_shown service; a test sets it false to act as a hidden window.
  bool window_shown = true;
  Endpoints endpoints_;
  // Declared after every fake it points at, so it is destroyed before them.
  std::unique_ptr<main_window::FormMain> form;

 private:
  std::filesystem::path dir_;
  // Shared by every fixture in the process and only ever incremented.
  static inline int counter_ = 0;
};

}  // namespace nobaru::testing
