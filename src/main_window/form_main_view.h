#pragma once

#include <gtkmm.h>

#include <array>
#include <map>
#include <memory>
#include <string_view>

#include "main_window/find_bar_view.h"
#include "main_window/form_main.h"
#include "main_window/form_main_actions.h"
#include "main_window/form_main_layout.h"
#include "platform/event_gate.h"
#include "platform/gtk/desktop_services.h"
#include "main_window/log_search_window_view.h"
#include "main_window/watch_list_window_view.h"
#include "platform/gtk/gio_desktop_notice.h"
#include "platform/gtk/glib_timer.h"
#include "platform/gtk/gtk_controls.h"
#include "platform/gtk/pane_context_menu.h"
#include "platform/gtk/webkit_pane.h"
#include "platform/gtk/webkit_session.h"
#include "reader/hide_confirm_view.h"
#include "reader/hide_list_window_view.h"

namespace nobaru::main_window {

// formMain on the real toolkit: the widgets at their twip positions, and every event
// routed through the program's event gate to FormMain's handlers.
class FormMainView : public Gtk::ApplicationWindow {
 public:
  // `show_settei` and `show_chat` open the other windows; empty where there are none (tests).
  FormMainView(Endpoints endpoints, FolderChoice folder, platform::gtk::DesktopServices& services,
               std::function<void()> show_settei = {}, std::function<void()> show_chat = {});
  ~FormMainView() override;

  FormMain& form() { return *form_; }
  FindBar& find_bar() { return *find_bar_; }
  // The panes' context menus; other parts of the window add their items here.
  platform::gtk::PaneContextMenu& wb1_menu() { return *wb1_menu_; }
  platform::gtk::PaneContextMenu& wb2_menu() { return *wb2_menu_; }
  platform::gtk::WebKitPane& wb1() { return *wb1_; }
  platform::gtk::WebKitPane& wb2() { return *wb2_; }
  platform::gtk::GioDesktopNotice& desktop_notice() { return *desktop_notice_; }
  // The closing sequence has begun: the window is not to come back.
  bool Closing() const { return closing_; }

  // The widgets, by the names the program gives them; tests reach them here.
  Gtk::Button& button(std::string_view name);
  Gtk::Entry& entry(std::string_view name);
  Gtk::Label& label(std::string_view name);
  Gtk::CheckButton& chkSaikin() { return chkSaikin_; }
  // The lamps and the camera label as the logic sees them, and the two timers.
  platform::Shape& Shape10() { return *shape10_control_; }
  platform::Shape& IndicatorShape(std::size_t row) { return *indicator_controls_.at(row); }
  platform::Label& Label5() { return *label5_control_; }
  platform::Timer& Timer1() { return *Timer1_; }
  platform::Timer& timUpdate() { return *timUpdate_; }
  // Tests only: both timers tick this often instead of once a minute.
  void SetTimerIntervalsForTest(int interval_ms);

  // Another window of this program became active: the next return here re-reads the settings.
  void NoteOwnWindowActivated() { returning_from_own_window_ = true; }
  // Another window of this program closed: the user is back here, so re-read the settings.
  void OwnWindowClosed();

  // GTK moves the focus (Tab, or a pane handing it on past its page's last link).
  bool MoveFocusFromToolkit(GtkDirectionType direction);
  // Tests only: links the user asks to see in the browser go here instead.
  void SetBrowserForTest(std::function<void(const std::string&)> open) {
    open_in_browser_for_test_ = std::move(open);
  }

  // Where the pictures and the style sheet are.
  static std::string DataDir();

  // "非表示の設定", opened from the main pane's context menu; null until then.
  reader::HideListWindowView* hide_list_window() { return hide_window_.get(); }
  // With `word` typed in its word box when not empty.
  void ShowHideListWindow(const std::string& word = "");
  // The confirmation before a word or name is hidden; null until one was asked for.
  reader::HideConfirmView* hide_confirm() { return hide_confirm_.get(); }
  WatchListWindowView* watch_list_window() { return watch_window_.get(); }
  void ShowWatchListWindow();
  // "ログ検索"; null until first opened.
  LogSearchWindowView* log_search_window() { return log_window_.get(); }
  void ShowLogSearchWindow();
  // The bar over the main pane while it shows a saved copy.
  Gtk::Box& saved_bar() { return saved_bar_; }
  Gtk::Label& saved_bar_label() { return saved_bar_label_; }

 private:
  void Build();
  void Place(Gtk::Widget& widget, const TwipRect& rect, Stretch stretch = Stretch::Keep);
  // Moves every control to its rectangle for the window's present size.
  void FollowWindowSize();
  // A status text longer than the status line is also said whole in a bar over the top of
  // the main pane, with a close button; a text that fits puts the bar away.
  void BuildMessageBar();
  void FollowStatusLine();
  // The long-status bar under the saved copy's bar, which it would otherwise cover.
  void PlaceMessageBar();
  void RestoreWindowSize();
  void SaveWindowSize();
  void MoveTopLeft();
  void PresentNotice();
  void CloseNow();
  void MarkDateBox();
  void TellUser(const std::string& message, bool offer_quit = false);
  void ConfirmHide(reader::HideKind kind, const reader::HideProposal& proposal);
  // The busy cursor while a handler waits on the board or the clipboard.
  void ShowWaiting(bool waiting);
  // Hands a store thread's answer to the window's thread, unless the window is gone.
  void ToWindow(std::weak_ptr<int> alive, std::function<void()> answer);
  bool OnCloseRequest();
  // The closing sequence, with what the comment box held when the closing began.
  void CloseSequence(const std::optional<platform::gtk::FormText>& typed);

  // Actions, keys, focus, find and text size (form_main_actions_view.cpp).
  void BindActions();
  void RunAction(const ActionSpec& action);
  void RunViewAction(std::string_view name);
  // Tab and Shift+Tab through kFocusOrder.
  bool MoveFocus(bool forward);
  // When a Tab last took the focus out of a pane (monotonic µs).
  std::int64_t left_pane_at_ = 0;
  void OpenInBrowser(const std::string& uri);
  Gtk::Widget* FocusWidget(std::string_view name);
  // The name in kFocusOrder of the control (or pane) that holds the focus; empty if none.
  std::string_view FocusedName();
  FocusKind FocusedKind();
  // What a pane's script tells the window: whether the page's focus is in a text field,
  // and the list's switch.
  void ViewPageMessage(platform::gtk::WebKitPane& pane, const std::string& json);
  platform::gtk::WebKitPane* FocusedPane();
  void MoveToArea(bool forward);
  void ZoomPane(platform::gtk::WebKitPane& pane, int direction);
  void OpenFindBar();
  void ShowShortcuts();
  // A link in a pane asked for a new window.
  void OpenNewWindowLink(const std::string& uri);

  platform::gtk::DesktopServices& services_;
  platform::EventGate& gate_;
  Gtk::ScrolledWindow viewport_;
  Gtk::Fixed fixed_;
  // Fills the window under the layout; its resize says the window's size changed.
  Gtk::Overlay overlay_;
  Gtk::DrawingArea size_probe_;
  struct Placed {
    Gtk::Widget* widget;
    TwipRect design;
    Stretch stretch;
  };
  std::vector<Placed> placed_;
  int laid_out_width_ = 0, laid_out_height_ = 0;
  std::map<std::string, std::unique_ptr<Gtk::Button>, std::less<>> buttons_;
  std::map<std::string, std::unique_ptr<Gtk::Entry>, std::less<>> entries_;
  std::map<std::string, std::unique_ptr<Gtk::Label>, std::less<>> labels_;
  Gtk::CheckButton chkSaikin_;
  Gtk::ProgressBar ProgressBar1_;
  Gtk::Box message_bar_{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Label message_text_;
  int message_bar_x_ = 0, message_bar_y_ = 0;  // where the layout puts it, in pixels
  Gtk::Box Shape12_, Shape10_;
  std::array<Gtk::Box, kRoomCount> markers_, indicators_;
  std::array<Gtk::Picture, kRoomCount> images_;

  std::unique_ptr<platform::gtk::WebKitSession> web_session_;  // outlives the panes
  std::unique_ptr<platform::gtk::WebKitPane> wb1_, wb2_;
  std::unique_ptr<platform::gtk::GlibTimer> Timer1_, timUpdate_;

  // Adapters the logic talks to.
  std::map<std::string, std::unique_ptr<platform::gtk::EntryTextBox>, std::less<>> text_boxes_;
  std::unique_ptr<platform::gtk::CheckControl> chk_control_;
  std::unique_ptr<platform::gtk::ProgressControl> progress_control_;
  std::unique_ptr<platform::gtk::ShapeControl> shape10_control_, shape12_control_;
  std::unique_ptr<platform::gtk::LabelControl> label5_control_;
  std::array<std::unique_ptr<platform::gtk::ShapeControl>, kRoomCount> marker_controls_,
      indicator_controls_;
  std::array<std::unique_ptr<platform::gtk::PictureControl>, kRoomCount> image_controls_;

  std::unique_ptr<Gtk::MessageDialog> notice_;
  std::unique_ptr<platform::gtk::GioDesktopNotice> desktop_notice_;
  std::unique_ptr<FormMain> form_;
  std::unique_ptr<FindBar> find_bar_;
  std::unique_ptr<platform::gtk::PaneContextMenu> wb1_menu_, wb2_menu_;
  std::unique_ptr<Gtk::Window> shortcuts_;
  // The pane under the pointer, for the text-size keys; null when it is over neither.
  platform::gtk::WebKitPane* pointer_pane_ = nullptr;
  std::function<void(const std::string&)> open_in_browser_for_test_;
  std::unique_ptr<reader::HideListWindowView> hide_window_;
  std::unique_ptr<reader::HideConfirmView> hide_confirm_;
  // Whether the focus in each pane's page (WB1, WB2) is in a text field.
  std::array<bool, 2> page_text_focus_{};
  std::unique_ptr<WatchListWindowView> watch_window_;
  std::unique_ptr<LogSearchWindowView> log_window_;
  // The main pane under the bar for a saved copy, placed as one.
  Gtk::Box upper_box_{Gtk::Orientation::VERTICAL};
  Gtk::Box saved_bar_{Gtk::Orientation::HORIZONTAL};
  Gtk::Label saved_bar_label_;
  std::unique_ptr<platform::Label> saved_bar_control_;
  // Gone with the window: answers of the store's threads that come later are dropped.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::unique_ptr<platform::gtk::GlibTimer> timWatch_;
  std::unique_ptr<platform::gtk::ButtonControl> watch_button_control_;
  std::unique_ptr<platform::gtk::GlibTimer> timLive_;
  std::unique_ptr<platform::Toggle> live_control_;
  // Not hidden, not minimized: only then is the open thread asked again.
  bool Shown();
  bool returning_from_own_window_ = false;
  bool closing_ = false;
  bool closed_ = false;
};

}  // namespace nobaru::main_window
