// The side links to the help and companion sites, and the live-camera poll.

#include "core/date_time.h"
#include "core/failure.h"
#include "main_window/form_main.h"
#include "main_window/live_cam.h"

namespace nobaru::main_window {

namespace {
constexpr Rgb kLiveCamOff{128, 128, 128};
constexpr Rgb kLiveCamOn{0, 255, 255};
}  // namespace

void FormMain::commandHowtouse_Click() {
  c_.WB2.Navigate(endpoints_.HelpSiteBaseUrl + "index.htm");
}

void FormMain::commandChat2_Click() {
  c_.WB1.Navigate(endpoints_.HomeSiteBaseUrl + "chat.htm");
  c_.WB2.Navigate(endpoints_.HomeSiteBaseUrl + "white.htm");
}

void FormMain::commandCT_Click() {
  c_.WB1.Navigate(endpoints_.BoardBaseUrl);
  c_.WB2.Navigate(endpoints_.HomeSiteBaseUrl + "index2.htm");
}

void FormMain::Command1_Click() { c_.WB1.Navigate(endpoints_.ShowSiteUrl); }

void FormMain::Command2_Click() { c_.WB1.Navigate(endpoints_.RadioSiteUrl); }

void FormMain::Timer1_Timer() {
  if (cam_fetch_) return;  // the last poll's answer is still out: this expiry is dropped
  surl = endpoints_.LiveCamDirectoryUrl;
  const std::string url = surl;
  try {
    cam_fetch_ = s_.Inet1.OpenURLAsync(
        url, [this](const platform::FetchResult& answer) { Timer1_Answer(answer); });
  } catch (const Failure& e) {
    Timer1_Answer(platform::FetchResult{false, "", e.what()});
  }
}

void FormMain::Timer1_Answer(const platform::FetchResult& answer) {
  cam_fetch_.reset();
  // A failed fetch reads as an empty page, which says the camera is off.
  const bool on_air = LiveCamOnAir(answer.ok ? answer.body : "");
  c_.Label5.SetBackColor(on_air ? kLiveCamOn : kLiveCamOff);
  c_.Label5.SetCaption(std::string(on_air ? kLiveCamOnCaption : kLiveCamOffCaption));

  // The grey label then only means "not known": say so where the label is, and once on
  // the status line.
  const std::string time = HourMinuteText(s_.clock.Now());
  c_.Label5.SetToolTipText(answer.ok ? time + " に確かめました"
                                     : time + " にライブカメラの一覧を読めませんでした");
  if (!answer.ok && !livecam_failing_)
    c_.textURL.SetText("ぴよけらライブカムの状態を確かめられませんでした");
  livecam_failing_ = !answer.ok;
}

}  // namespace nobaru::main_window
