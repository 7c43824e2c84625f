#include "main_window/form_main.h"

#include <cmath>
#include <filesystem>
#include <iostream>

#include "core/cp932.h"
#include "core/failure.h"
#include "core/text_file.h"

namespace nobaru::main_window {

int ProgressValue(std::int32_t progress, std::int32_t progress_max) {
  if (progress_max == 0) return 0;
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  const double percent = std::nearbyint(static_cast<double>(progress) / progress_max * 100.0);
  if (percent > 99) return 99;
  if (percent < 0) return 0;
  return static_cast<int>(percent);
}

FormMain::FormMain(FormMainControls controls, FormMainServices services, Endpoints endpoints,
                   FolderChoice folder)
    : c_(controls),
      s_(std::move(services)),
      endpoints_(std::move(endpoints)),
      folder_(std::move(folder)),
      poller_(s_.Inet1, endpoints_.BoardBaseUrl, PollerReportsToWindow()) {}

namespace {
// In RoomTable order.
constexpr std::array<std::string FormMain::*, kRoomCount> kRoomFlags{
    &FormMain::ValuePelo, &FormMain::ValueOruki,  &FormMain::ValueZabe,
    &FormMain::ValueKune, &FormMain::ValueTabeno, &FormMain::ValueRimaso};
}  // namespace

std::string& FormMain::RoomFlag(std::size_t row) { return this->*kRoomFlags.at(row); }
const std::string& FormMain::RoomFlag(std::size_t row) const { return this->*kRoomFlags.at(row); }

SettingsValues FormMain::CollectSettings() const {
  SettingsValues values{handle, pass, mail, homepage, last_access, {}};
  for (std::size_t i = 0; i < kRoomCount; ++i) values.flags[i] = RoomFlag(i);
  return values;
}

void FormMain::ApplySettings(const SettingsValues& v) {
  handle = v.handle;
  pass = v.pass;
  mail = v.mail;
  homepage = v.homepage;
  last_access = v.last_access;
  for (std::size_t i = 0; i < kRoomCount; ++i) RoomFlag(i) = v.flags[i];
}

void FormMain::SetDefaultIdentity() {
  handle = kDefaultHandle;
  pass = kDefaultPass;
  mail = kDefaultMail;
  homepage = kDefaultHomepage;
}

void FormMain::NoteUnreadableSettings(const std::string& cause) {
  if (!unreadable_settings_.empty()) return;  // said once
  unreadable_settings_ = cause;
  if (s_.tell_user)
    s_.tell_user("設定ファイル " + Path_Name + kSettingsFileName + " を読めませんでした（" + cause +
                 "）。\nファイルの中身を守るため、このあと設定は保存しません。"
                 "ファイルを読めるようにしてから、のばるを起動し直してください。");
}

void FormMain::LoadSettei() {
  if (Path_Name.empty()) throw Failure("the program folder is not known");
  SettingsValues values = CollectSettings();
  // A blank line 5 (a file saved before any date was set) must not leave the search dateless.
  const auto keep_date = [&] {
    values.last_access = UsableLastAccess(values.last_access, last_access, s_.clock.Now());
  };
  try {
    ReadSettingsFile(Path_Name + kSettingsFileName, values);
  } catch (const UnreadableFile& e) {
    NoteUnreadableSettings(e.what());
    throw;
  } catch (const Failure&) {
    keep_date();
    ApplySettings(values);  // the lines read before the failure stay read
    throw;
  }
  keep_date();
  ApplySettings(values);
}

void FormMain::SaveSettei() {
  // Without a known folder the file would land in whatever the working folder is.
  if (Path_Name.empty()) throw Failure("the program folder is not known");
  if (!unreadable_settings_.empty())
    throw Failure("the settings were not saved: " + Path_Name + kSettingsFileName +
                  " could not be read (" + unreadable_settings_ + ")");
  WriteSettingsFile(Path_Name + kSettingsFileName, CollectSettings());
}

void FormMain::Form_Load() {
  const bool started = RunGuarded([&] {
    Path_Name = ResolveProgramFolder(folder_);
    try {
      EnsureDirectory(Path_Name + "log");
      CheckFolderWritable(Path_Name);
      // The folder serves, but the panes' part of it (or their cache) does not.
      if (!s_.pane_data_problem.empty() && s_.tell_user)
        s_.tell_user("ページのデータ（Cookie など）を置くフォルダーを使えないため、"
                     "ページのデータは終了すると消えます（" +
                     s_.pane_data_problem + "）。");
    } catch (const UnusableFolder& e) {
      // Nothing could be kept there; say so before the user works for nothing. Who goes
      // on all the same gets a whole window: only the writes fail, each saying so.
      if (s_.offer_quit)
        s_.offer_quit("のばるのファイルを置くフォルダー " + Path_Name + " を使えません（" +
                      e.what() +
                      "）。\n設定も既読の記録も保存できません。"
                      "--dir で別のフォルダーを指定して起動し直してください。");
    }
    // What a write cut off by a crash left behind (it may hold the password).
    RemoveStaleTemporaryFiles(Path_Name);
    RemoveStaleTemporaryFiles(Path_Name + "log");
    OpenThreadStore();
    c_.textIP.SetText(s_.local_ip ? s_.local_ip() : "127.0.0.1");
    if (s_.move_top_left) s_.move_top_left();
    // A first start has no settings yet: the default identity stands in and the closing
    // write creates the file. A file that is there but unreadable stops the start-up.
    std::error_code ignored;
    if (std::filesystem::symlink_status(Path_Name + kSettingsFileName, ignored).type() !=
        std::filesystem::file_type::not_found) {
      LoadSettei();
    } else {
      SetDefaultIdentity();
      last_access = FirstStartLastAccess(s_.clock.Now());
    }
    c_.WB1.Navigate(endpoints_.HelpSiteBaseUrl + "index.htm");
    c_.WB2.Navigate(endpoints_.HelpSiteBaseUrl + "index2.htm");
    c_.textLast_Access.SetText(LastAccessText(last_access));
    para0 = RoomTable[kKunedo].RoomKey;
    para2 = endpoints_.RoomUrl(RoomTable[kKunedo]);
    update = 1;
  });
  if (!started) SetDefaultIdentity();
}

void FormMain::Form_Activate() {
  TryStep([&] { LoadSettei(); });
}

void FormMain::Form_Unload() {
  last_access = s_.clock.Now();
  try {
    SaveSettei();
  } catch (const Failure& e) {
    // The window closes all the same; say why the date was not kept.
    std::cerr << "nobaru: the settings could not be saved: " << e.what() << '\n';
  }
}

void FormMain::textLast_Access_Change() { last_access = c_.textLast_Access.Text(); }

void FormMain::commandEnd_Click() {
  // The closing sequence writes the file again at once, so a failure here loses nothing.
  TryStep([&] { SaveSettei(); });
  if (s_.close_window) s_.close_window();
}

void FormMain::cmdOpenSettei_Click() {
  if (s_.show_settei) s_.show_settei();
}

void FormMain::commandChat_Click() {
  if (s_.show_chat) s_.show_chat();
}

void FormMain::commandBack_Click() {
  RunGuarded([&] {
    c_.WB1.GoBack();
    c_.WB2.GoBack();
    c_.textMSGNo.SetText(" ");
    c_.txtLastCommentNo.SetText(" ");
    c_.txtAllComment.SetText(" ");
  });
}

void FormMain::commandForward_Click() {
  RunGuarded([&] {
    c_.WB1.GoForward();
    c_.WB2.GoForward();
    c_.txtAllComment.SetText(" ");
  });
}

void FormMain::commandUpdate_Click() {
  // A pane that cannot refresh must not keep the other from doing so.
  TryStep([&] { c_.WB1.Refresh(); });
  TryStep([&] { c_.WB2.Refresh(); });
  c_.txtAllComment.SetText(" ");
}

void FormMain::commandStop_Click() {
  const bool loading = c_.WB1.IsLoading() || c_.WB2.IsLoading();
  TryStep([&] { c_.WB1.Stop(); });
  TryStep([&] { c_.WB2.Stop(); });
  if (loading) SayStopped();
}

void FormMain::WB1_ProgressChange(std::int32_t progress, std::int32_t progress_max) {
  c_.ProgressBar1.SetValue(ProgressValue(progress, progress_max));
}

}  // namespace nobaru::main_window
