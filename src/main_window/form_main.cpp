#include "main_window/form_main.h"

#include <cmath>
#include <filesystem>
#include <iostream>

#include "board/thread_list.h"
#include "core/cp932.h"
#include "core/failure.h"
#include "core/text_file.h"
#include "monitor/search_request.h"

namespace nobaru::main_window {

namespace {
constexpr std::size_t kKunedo = 3;
static_assert(RoomTable[kKunedo].RoomKey == "kunedo");
constexpr int kImageTop = 360;
constexpr int kImageShown = 12000;
constexpr int kImageHidden = 15000;
// The order in which the room pictures are moved: tabeno first, then the rest.
constexpr std::array<std::size_t, kRoomCount> kImageMoveOrder{4, 0, 1, 2, 3, 5};
}  // namespace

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
      folder_(std::move(folder)) {}

SettingsValues FormMain::CollectSettings() const {
  return {handle,      pass,
          mail,        homepage,
          last_access, {ValuePelo, ValueOruki, ValueZabe, ValueKune, ValueTabeno, ValueRimaso}};
}

void FormMain::ApplySettings(const SettingsValues& v) {
  handle = v.handle;
  pass = v.pass;
  mail = v.mail;
  homepage = v.homepage;
  last_access = v.last_access;
  ValuePelo = v.flags[0];
  ValueOruki = v.flags[1];
  ValueZabe = v.flags[2];
  ValueKune = v.flags[3];
  ValueTabeno = v.flags[4];
  ValueRimaso = v.flags[5];
}

void FormMain::SetDefaultIdentity() {
  handle = kDefaultHandle;
  pass = kDefaultPass;
  mail = kDefaultMail;
  homepage = kDefaultHomepage;
}

void FormMain::LoadSettei() {
  if (Path_Name.empty()) throw Failure("the program folder is not known");
  SettingsValues values = CollectSettings();
  try {
    ReadSettingsFile(Path_Name + kSettingsFileName, values);
  } catch (const Failure&) {
    ApplySettings(values);  // the lines read before the failure stay read
    throw;
  }
  ApplySettings(values);
}

void FormMain::SaveSettei() {
  // Without a known folder the file would land in whatever the working folder is.
  if (Path_Name.empty()) throw Failure("the program folder is not known");
  WriteSettingsFile(Path_Name + kSettingsFileName, CollectSettings());
}

void FormMain::Form_Load() {
  const bool started = RunGuarded([&] {
    Path_Name = ResolveProgramFolder(folder_);
    EnsureDirectory(Path_Name + "log");
    c_.textIP.SetText(s_.local_ip ? s_.local_ip() : "127.0.0.1");
    if (s_.move_top_left) s_.move_top_left();
    // A first start has no settings yet: the default identity stands in and the closing
    // write creates the file. A file that is there but unreadable stops the start-up.
    if (std::filesystem::exists(Path_Name + kSettingsFileName))
      LoadSettei();
    else
      SetDefaultIdentity();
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
  TryStep([&] { c_.WB1.Stop(); });
  TryStep([&] { c_.WB2.Stop(); });
}

void FormMain::WB1_ProgressChange(std::int32_t progress, std::int32_t progress_max) {
  c_.ProgressBar1.SetValue(ProgressValue(progress, progress_max));
}

void FormMain::MakeRoomCurrent(std::size_t row) {
  para0 = RoomTable[row].RoomKey;
  para2 = endpoints_.RoomUrl(RoomTable[row]);
}

void FormMain::RoomButton_Click(std::size_t row) {
  for (std::size_t i = 0; i < kRoomCount; ++i)
    c_.MarkerShape[i]->SetFillColor(i == row ? MarkerLit : IndicatorOff);
  c_.IndicatorShape[row]->SetFillColor(IndicatorOff);
  c_.RoomImage[row]->SetTop(kImageTop);
  for (std::size_t i : kImageMoveOrder)
    c_.RoomImage[i]->SetLeft(i == row ? kImageShown : kImageHidden);
  MakeRoomCurrent(row);
}

void FormMain::MakeSearchUrl() {
  const std::string today = ClockText(s_.clock.Now());
  surl = monitor::SearchRequest(endpoints_.BoardBaseUrl, monitor::SearchFragmentFor(para0),
                                LastAccessText(last_access), today);
}

void FormMain::cmdList_Click() {
  status = "list";
  c_.WB2.Navigate(endpoints_.HomeSiteBaseUrl + "wb2_default.htm");
  c_.textMSGNo.SetText(" ");
  c_.txtLastCommentNo.SetText(" ");
  c_.txtAllComment.SetText(" ");
  if (const int row = FindRoom(para0); row >= 0) c_.IndicatorShape[row]->SetFillColor(IndicatorOff);

  TryStep([&] { c_.WB1.Navigate(endpoints_.HomeSiteBaseUrl + "wait_kune.htm"); });
  TryStep([&] {
    c_.textURL.SetText("");
    c_.textMSGNo.SetText("");
  });
  surl = "";
  // Both sources give more than five characters; one pass, so a room-less window
  // (start-up failed) cannot spin here forever.
  TryStep([&] {
    if (c_.chkSaikin.Value() == 1)
      MakeSearchUrl();
    else
      surl = para2;
  });
  TryStep([&] { ShowThreadList(); });
  TryStep([&] { c_.WB1.Navigate(Path_Name + "wb1.htm"); });
}

void FormMain::ShowThreadList() {
  // The fetch lets other events run; this run keeps its own address.
  const std::string url = surl;
  c_.textURL.SetText("しばらくお待ち下さい");
  std::string page = s_.Inet1.OpenURL(url);
  c_.textURL.SetText("ヘッダ修正");
  page = board::CutHeader(page);
  c_.textURL.SetText("HTML修正");
  page = board::MakeLinksAbsolute(page, endpoints_.BoardBaseUrl);
  c_.textURL.SetText("フォント修正");
  page = board::RemoveSmallTags(page);
  c_.textURL.SetText("ターゲット修正");
  page = board::RemoveTargets(page);
  WriteTextLines(Path_Name + "wb1.htm", {page}, Unmappable::NumericReference);
  c_.textURL.SetText("表示したいスレッドをクリックしてください。");
}

void FormMain::commandSearch_Click() {
  c_.WB1.Navigate(endpoints_.SearchHelpBaseUrl + "search.htm");
  c_.WB2.Navigate(endpoints_.SearchHelpBaseUrl + "white.htm");
}

}  // namespace nobaru::main_window
