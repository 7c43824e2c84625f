#include "main_window/form_main_view.h"

#include <iostream>

#include "board/thread_address.h"
#include "core/failure.h"
#include "core/text_file.h"
#include "core/trace.h"
#include "core/version.h"
#include "main_window/data_dir.h"
#include "platform/gtk/nested_wait.h"
#include "platform/gtk/twips.h"
#include "platform/local_ip.h"

#include <webkit/webkit.h>

#include <cmath>

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>
#endif

namespace nobaru::main_window {

namespace {

// The bar over a saved copy: shown with its caption, and its button with it.
class SavedBarControl : public platform::Label {
 public:
  SavedBarControl(Gtk::Box& bar, Gtk::Label& label, Gtk::Button& retry)
      : bar_(bar), label_(label), retry_(retry) {}
  std::string Caption() const override { return label_.get_text(); }
  void SetCaption(const std::string& caption) override {
    label_.set_text(caption);
    bar_.set_visible(!caption.empty());
    retry_.set_visible(!caption.empty());
  }
  Rgb BackColor() const override { return {255, 244, 194}; }
  void SetBackColor(Rgb) override {}
  std::string ToolTipText() const override { return label_.get_tooltip_text(); }
  void SetToolTipText(const std::string& text) override { label_.set_tooltip_text(text); }

 private:
  Gtk::Box& bar_;
  Gtk::Label& label_;
  Gtk::Button& retry_;
};

// The open thread's automatic update: pressed while on. Without a thread it stays within
// Tab's reach; a click then says why nothing happens.
class LiveSwitchControl : public platform::Toggle {
 public:
  explicit LiveSwitchControl(Gtk::ToggleButton& button) : button_(button) {}
  void Show(bool on, const std::string& tooltip) override {
    button_.set_active(on);
    button_.set_tooltip_text(tooltip);
  }

 private:
  Gtk::ToggleButton& button_;
};

using platform::gtk::Px;
using platform::gtk::TwipsToPixels;

// How long the closing waits for the comment box's text from the lower pane.
constexpr std::chrono::milliseconds kCommentReadDeadline{1000};

constexpr int kClientWidth = 14745;
constexpr int kClientHeight = 10680;


// Room left for the title bar and frame the window manager adds around the window.
constexpr int kFrameAllowancePx = 40;
// The status line's design width, and what its padding and border take of it.
constexpr int kStatusLineTwips = 6255;
constexpr int kStatusLineInsetPx = 8;
// Smaller still, the window would show too little of anything to be of use.
constexpr int kSmallestWindowPx = 240;

// The part of the screen windows may take (without panels), in logical pixels.
Gdk::Rectangle WorkArea() {
  auto display = Gdk::Display::get_default();
  auto monitors = display ? display->get_monitors() : Glib::RefPtr<Gio::ListModel>();
  if (!monitors || monitors->get_n_items() == 0) return {0, 0, Px(kClientWidth), Px(kClientHeight)};
  auto monitor = std::dynamic_pointer_cast<Gdk::Monitor>(monitors->get_object(0));
  if (!monitor) return {0, 0, Px(kClientWidth), Px(kClientHeight)};
  Gdk::Rectangle area;
  monitor->get_geometry(area);
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_MONITOR(monitor->gobj())) {
    GdkRectangle work;
    gdk_x11_monitor_get_workarea(monitor->gobj(), &work);
    if (work.width > 0 && work.height > 0) area = Gdk::Rectangle(&work);
  }
#endif
  return area;
}

}  // namespace

std::string FormMainView::DataDir() { return FindDataDir(DataDirHere()).dir; }

FormMainView::FormMainView(Endpoints endpoints, FolderChoice folder,
                           platform::gtk::DesktopServices& services,
                           std::function<void()> show_settei, std::function<void()> show_chat)
    : services_(services), gate_(services.gate) {
  set_title(kProgramCaption);
  {
    // Never larger than the screen's work area, using its width and its height each.
    const Gdk::Rectangle work = WorkArea();
    const TwipSize size =
        OpeningSize(work.get_width() * platform::gtk::kTwipsPerPixel,
                    (work.get_height() - kFrameAllowancePx) * platform::gtk::kTwipsPerPixel);
    set_default_size(Px(size.width), Px(size.height));
  }
  set_name("formMain");
  set_hide_on_close(true);  // the C++ object owns the window; closing only hides it
  add_css_class("nobaru");
  // A window smaller than the smallest layout scrolls it rather than shrinking its text.
  viewport_.set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::AUTOMATIC);
  viewport_.set_propagate_natural_width(false);
  viewport_.set_propagate_natural_height(false);
  viewport_.set_size_request(kSmallestWindowPx, kSmallestWindowPx);
  viewport_.set_child(fixed_);
  overlay_.set_child(size_probe_);
  overlay_.add_overlay(viewport_);
  overlay_.set_measure_overlay(viewport_, true);
  set_child(overlay_);

  // WebKit's own data stays with the program's files, so that a --dir start leaves
  // nothing behind elsewhere; both panes share it.
  const PaneDataFolders pane_data = ChoosePaneDataFolders(folder);
  web_session_ = pane_data.Kept() ? std::make_unique<platform::gtk::WebKitSession>(
                                        pane_data.data, pane_data.cache)
                                  : std::make_unique<platform::gtk::WebKitSession>();
  wb1_ = std::make_unique<platform::gtk::WebKitPane>(gate_, web_session_->get());
  wb2_ = std::make_unique<platform::gtk::WebKitPane>(gate_, web_session_->get());
  // A thread shows first where the reader left off, never at its top for a moment.
  wb1_->HoldFirstFrame(board::WholeThreadPagePattern(endpoints.BoardBaseUrl));
  wb1_->SetTraceName("WB1");
  wb2_->SetTraceName("WB2");
  Build();

  chk_control_ = std::make_unique<platform::gtk::CheckControl>(chkSaikin_);
  progress_control_ = std::make_unique<platform::gtk::ProgressControl>(ProgressBar1_);
  shape10_control_ = std::make_unique<platform::gtk::ShapeControl>(Shape10_, MarkerLit);
  shape12_control_ = std::make_unique<platform::gtk::ShapeControl>(Shape12_, Rgb{0, 0, 255});
  label5_control_ =
      std::make_unique<platform::gtk::LabelControl>(label("Label5"), Rgb{128, 128, 128});
  for (std::size_t i = 0; i < kRoomCount; ++i) {
    // The design shows kunedo as the current room before any button is pressed.
    marker_controls_[i] = std::make_unique<platform::gtk::ShapeControl>(
        markers_[i], i == kKunedo ? MarkerLit : IndicatorOff);
    indicator_controls_[i] =
        std::make_unique<platform::gtk::ShapeControl>(indicators_[i], IndicatorOff);
    // A picture parked beyond the client area is not seen, and so takes no room.
    image_controls_[i] =
        std::make_unique<platform::gtk::PictureControl>(fixed_, images_[i], kClientWidth);
  }
  for (const EntrySpec& row : kEntries)
    text_boxes_.emplace(row.name, std::make_unique<platform::gtk::EntryTextBox>(entry(row.name)));
  auto text = [this](std::string_view name) -> platform::TextBox& {
    return *text_boxes_.find(name)->second;
  };

  // Both timers fire every minute from the window's load on.
  Timer1_ =
      std::make_unique<platform::gtk::GlibTimer>(gate_, 60000, [this] { form_->Timer1_Timer(); });
  timUpdate_ = std::make_unique<platform::gtk::GlibTimer>(gate_, 60000,
                                                          [this] { form_->timUpdate_Timer(); });
  // Watched threads: each room is asked at most once a minute; the tick only looks
  // whether one is due, so a thread added now is asked within seconds.
  timWatch_ =
      std::make_unique<platform::gtk::GlibTimer>(gate_, 15000, [this] { form_->timWatch_Timer(); });
  watch_button_control_ = std::make_unique<platform::gtk::ButtonControl>(button("cmdWatch"));
  // The open thread asked again when due; the tick itself asks nothing.
  timLive_ =
      std::make_unique<platform::gtk::GlibTimer>(gate_, 2000, [this] { form_->timLive_Timer(); });
  live_control_ = std::make_unique<LiveSwitchControl>(
      *dynamic_cast<Gtk::ToggleButton*>(&button("cmdLive")));

  FormMainControls controls{.WB1 = *wb1_,
                            .WB2 = *wb2_,
                            .textURL = text("textURL"),
                            .textMSGNo = text("textMSGNo"),
                            .txtAllComment = text("txtAllComment"),
                            .txtLastCommentNo = text("txtLastCommentNo"),
                            .textLast_Access = text("textLast_Access"),
                            .textIP = text("textIP"),
                            .chkSaikin = *chk_control_,
                            .ProgressBar1 = *progress_control_,
                            .Shape10 = *shape10_control_,
                            .Label5 = *label5_control_,
                            .Timer1 = *Timer1_,
                            .timUpdate = *timUpdate_,
                            .MarkerShape = {},
                            .IndicatorShape = {},
                            .RoomImage = {}};
  for (std::size_t i = 0; i < kRoomCount; ++i) {
    controls.MarkerShape[i] = marker_controls_[i].get();
    controls.IndicatorShape[i] = indicator_controls_[i].get();
    controls.RoomImage[i] = image_controls_[i].get();
  }
  controls.cmdWatch = watch_button_control_.get();
  controls.cmdLive = live_control_.get();
  saved_bar_control_ = std::make_unique<SavedBarControl>(saved_bar_, saved_bar_label_,
                                                         button("cmdRetrySaved"));
  controls.SavedBar = saved_bar_control_.get();
  desktop_notice_ = std::make_unique<platform::gtk::GioDesktopNotice>(*this);
  FormMainServices form_services{.Inet1 = services_.fetch,
                                 .clock = services_.clock,
                                 .clipboard = services_.clipboard,
                                 .local_ip = &platform::LocalIP,
                                 .move_top_left = [this] { MoveTopLeft(); },
                                 .close_window = [this] { close(); },
                                 .show_settei = std::move(show_settei),
                                 .show_chat = std::move(show_chat),
                                 .show_watch_list = [this] { ShowWatchListWindow(); },
                                 .tell_user = [this](const std::string& m) { TellUser(m); },
                                 .offer_quit = [this](const std::string& m) { TellUser(m, true); },
                                 .desktop_notice = desktop_notice_.get(),
                                 .pane_data_problem = pane_data.problem,
                                 .steady_ms = {},
                                 .watched_changed = [this] {
                                   if (watch_window_) watch_window_->Refresh();
                                 },
                                 .to_window =
                                     [this, alive = std::weak_ptr<int>(alive_)](
                                         std::function<void()> answer) {
                                       ToWindow(alive, std::move(answer));
                                     },
                                 .show_log_search = [this] { ShowLogSearchWindow(); },
                                 .confirm_hide =
                                     [this](reader::HideKind kind, const reader::HideProposal& p) {
                                       ConfirmHide(kind, p);
                                     },
                                 .show_hide_list =
                                     [this](const std::string& word) { ShowHideListWindow(word); },
                                 .window_shown = [this] { return Shown(); }};
  form_ = std::make_unique<FormMain>(controls, std::move(form_services), std::move(endpoints),
                                     std::move(folder));

  // Events.
  wb1_->ProgressChange.connect(
      [this](std::int32_t p, std::int32_t max) { form_->WB1_ProgressChange(p, max); });
  // The pane reports from inside the gate already.
  wb1_->NavigateComplete2.connect([this](const std::string& url) {
    if (trace::On() && url.ends_with("/wb1.htm")) {
      trace::Mark("list-shown");
      trace::Phase("list-shown");
    }
    form_->WB1_NavigateComplete2(url);
    form_->PaneArrived();
  });
  wb2_->NavigateComplete2.connect([this](const std::string&) { form_->PaneArrived(); });
  wb1_->LoadWaiting.connect(sigc::mem_fun(*form_, &FormMain::WB1_LoadWaiting));
  wb1_->FailureStandIn = [this](const std::string& url) { return form_->WB1_LoadFailed(url); };
  wb1_->Answering.connect(sigc::mem_fun(*form_, &FormMain::WB1_Answering));
  wb2_->Answering.connect(sigc::mem_fun(*form_, &FormMain::WB2_Answering));
  wb1_->PageAbandoned.connect(sigc::mem_fun(*form_, &FormMain::WB1_PageAbandoned));
  wb2_->PageAbandoned.connect(sigc::mem_fun(*form_, &FormMain::WB2_PageAbandoned));
  wb2_->LoadWaiting.connect(sigc::mem_fun(*form_, &FormMain::WB2_LoadWaiting));
  wb2_->PostEnded.connect(sigc::mem_fun(*form_, &FormMain::WB2_PostEnded));
  // The reader layer: what the panes' own scripts say.
  wb1_->PageMessage.connect([this](const std::string& m) { form_->WB1_PageMessage(m); });
  wb2_->PageMessage.connect([this](const std::string& m) { form_->WB2_PageMessage(m); });
  wb1_->PageScriptFailed.connect([this](const std::string& function, const std::string& what) {
    form_->ReaderScriptFailed(function, what);
  });
  wb2_->NavigateComplete2.connect(
      [this](const std::string& url) { form_->WB2_NavigateComplete2(url); });
  wb1_->TitleChange.connect([this] { form_->WB1_TitleChange(); });
  BuildMessageBar();
  // Buttons and keys: one action table (form_main_actions_view.cpp).
  BindActions();
  // What a screen reader meets besides the controls: the layout's own parts by what they
  // hold, the size probe not at all.
  platform::gtk::SetAccessibleName(overlay_, "のばるの画面");
  platform::gtk::SetAccessibleName(fixed_, "ボタンとペイン");
  platform::gtk::HideFromScreenReaders(size_probe_);
  platform::gtk::NameToolkitParts(*this);
  platform::gtk::TightenLines(fixed_, kLegibleTextPx + 1);
  // The reader's entries in the main pane's menu, after the window's own.
  wb1_menu_->AddProvider([this](const platform::gtk::PaneMenuContext& context,
                                std::vector<platform::gtk::PaneMenuItem>& items) {
    // The reader's script has told which label (if any) this menu stands on.
    const std::string name = form_->ReaderTakePointedName();
    if (!name.empty()) {
      items.push_back({.label = "この名前を非表示にする",
                       .run = [this, name] { gate_.Post([this, name] { form_->ReaderHideName(name); }); },
                       .separator_before = true});
    }
    if (context.selection) {
      items.push_back({.label = "選択した語を非表示にする",
                       .run = [this] { gate_.Post([this] { form_->ReaderHideSelection(); }); },
                       .separator_before = name.empty()});
    }
    const bool selection = context.selection;
    items.push_back({.label = "非表示の設定",
                     .run = [this, selection] {
                       gate_.Post([this, selection] { form_->ReaderShowHideList(selection); });
                     },
                     .separator_before = !context.selection && name.empty()});
    items.push_back({.label = "ログ検索（読んだコメントを探す）",
                     .run = [this] { gate_.Post([this] { ShowLogSearchWindow(); }); },
                     .separator_before = false});
  });
  // A thread link of the list, or the thread page itself: on or off the watch list.
  wb1_menu_->AddProvider([this](const platform::gtk::PaneMenuContext& context,
                                std::vector<platform::gtk::PaneMenuItem>& items) {
    const std::string& base = form_->endpoints().BoardBaseUrl;
    std::string target = context.link_uri;
    if (!board::ThreadKey::FromAddress(target, base)) target = wb1_->LocationURL();
    if (!board::ThreadKey::FromAddress(target, base)) return;
    const bool watched = form_->IsWatched(target);
    items.push_back({.label = watched ? "このスレッドをお気に入りから外す"
                                      : "このスレッドをお気に入りに追加",
                     .run = [this, target, watched] {
                       gate_.Post([this, target, watched] { form_->WatchLink(target, !watched); });
                     },
                     .separator_before = true});
  });
  // Clicks stay possible meanwhile (読込中止 ends the wait), so "progress", not "wait".
  platform::gtk::WaitingChanged().connect(sigc::mem_fun(*this, &FormMainView::ShowWaiting));
  entry("textLast_Access").signal_changed().connect([this] {
    MarkDateBox();
    gate_.Post([this] { form_->textLast_Access_Change(); });
  });
  property_is_active().signal_changed().connect([this] {
    if (!is_active() || !returning_from_own_window_) return;
    returning_from_own_window_ = false;
    gate_.Post([this] { form_->Form_Activate(); });
  });
  signal_close_request().connect(sigc::mem_fun(*this, &FormMainView::OnCloseRequest), false);

  // Moving children while the window is being laid out would start another layout.
  size_probe_.signal_resize().connect([this](int, int) {
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &FormMainView::FollowWindowSize));
  });

  // Load, then the first activation that follows it at once.
  Timer1_->SetEnabled(true);
  timUpdate_->SetEnabled(true);
  timWatch_->SetEnabled(true);
  timLive_->SetEnabled(true);
  gate_.Post([this] {
    form_->Form_Load();
    RestoreWindowSize();
  });
  gate_.Post([this] { form_->Form_Activate(); });
}

FormMainView::~FormMainView() = default;

void FormMainView::ShowHideListWindow(const std::string& word) {
  if (!hide_window_) {
    hide_window_ = std::make_unique<reader::HideListWindowView>(gate_, form_->HideList());
    hide_window_->set_transient_for(*this);
  }
  if (!word.empty()) hide_window_->entry("txtWord").set_text(word);
  hide_window_->present();
}

void FormMainView::ConfirmHide(reader::HideKind kind, const reader::HideProposal& proposal) {
  // One question at a time: a new one replaces one left open.
  if (hide_confirm_) hide_confirm_->hide();
  hide_confirm_ = std::make_unique<reader::HideConfirmView>(
      kind, proposal, [this](reader::HideKind k, const std::string& text) {
        gate_.Post([this, k, text] { form_->ReaderHideConfirmed(k, text); });
      });
  hide_confirm_->set_transient_for(*this);
  hide_confirm_->present();
}

void FormMainView::ShowWatchListWindow() {
  if (!watch_window_) {
    watch_window_ = std::make_unique<WatchListWindowView>(WatchListWindowView::Commands{
        .rows =
            [this] {
              store::ThreadStore* threads = form_->Threads();
              return threads ? WatchRows(threads->Watched()) : std::vector<WatchRow>{};
            },
        .open =
            [this](const board::ThreadKey& key, int at) {
              gate_.Post([this, key, at] { form_->OpenWatched(key, at); });
            },
        .remove =
            [this](const board::ThreadKey& key) {
              gate_.Post([this, key] { form_->Unwatch(key); });
            },
        .next_unread = [this] { gate_.Post([this] { form_->NextUnread_Click(); }); }});
    watch_window_->set_transient_for(*this);
  }
  watch_window_->Refresh();
  watch_window_->present();
}

void FormMainView::ToWindow(std::weak_ptr<int> alive, std::function<void()> answer) {
  // From any thread: GLib's idle queue is the one door to the window's thread, and from
  // there the answer waits its turn at the gate like any event.
  struct Hop {
    FormMainView* view;
    std::weak_ptr<int> alive;
    std::function<void()> answer;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        Hop& hop = *static_cast<Hop*>(data);
        if (!hop.alive.expired()) hop.view->gate_.Post(std::move(hop.answer));
        return G_SOURCE_REMOVE;
      },
      new Hop{this, std::move(alive), std::move(answer)},
      [](gpointer data) { delete static_cast<Hop*>(data); });
}

void FormMainView::ShowLogSearchWindow() {
  store::PageArchive* archive = form_->Archive();
  if (!archive) {
    TellUser("ログ検索には保存したページの記録が要りますが、記録を開けませんでした。");
    return;
  }
  if (!log_window_) {
    log_window_ = std::make_unique<LogSearchWindowView>(
        *archive, [this](const board::ThreadKey& key, int no) {
          gate_.Post([this, key, no] { form_->OpenSearchHit(key, no); });
          present();
        });
    log_window_->set_transient_for(*this);
  }
  log_window_->present();
  log_window_->FocusQuery();
}

void FormMainView::OwnWindowClosed() {
  returning_from_own_window_ = false;
  if (closing_) return;
  gate_.Post([this] { form_->Form_Activate(); });
}

Gtk::Button& FormMainView::button(std::string_view name) { return *buttons_.find(name)->second; }
Gtk::Entry& FormMainView::entry(std::string_view name) { return *entries_.find(name)->second; }
Gtk::Label& FormMainView::label(std::string_view name) { return *labels_.find(name)->second; }

void FormMainView::SetTimerIntervalsForTest(int interval_ms) {
  Timer1_->SetInterval(interval_ms);
  timUpdate_->SetInterval(interval_ms);
  // A quarter of the interval, as at a minute's: a room still waits a whole one.
  timWatch_->SetInterval(std::max(1, interval_ms / 4));
  form_->poller().SetRoomInterval(interval_ms);
}

void FormMainView::BuildMessageBar() {
  // A message bar rather than shorter words or a tooltip: the texts are the program's own,
  // and a tooltip is met only by pointing at the status line.
  message_bar_.set_name("messageBar");
  message_bar_.add_css_class("message-bar");
  message_text_.set_name("messageBarText");
  message_text_.set_wrap(true);
  message_text_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  message_text_.set_xalign(0);
  message_text_.set_hexpand(true);
  auto close = std::make_unique<Gtk::Button>("閉じる");
  close->set_name("messageBarClose");
  close->set_valign(Gtk::Align::START);
  close->signal_clicked().connect([this] {
    message_bar_.set_visible(false);
    entry("textURL").grab_focus();
  });
  message_bar_.append(message_text_);
  message_bar_.append(*close);
  platform::gtk::SetAccessibleName(*close, "メッセージを閉じる");
  buttons_.emplace("messageBarClose", std::move(close));
  message_bar_.set_visible(false);
  // Over the top of the main pane, as wide as it is; as high as the text needs.
  Place(message_bar_, {kWB1Rect.left, kWB1Rect.top, kWB1Rect.width, 0}, Stretch::Width);
  message_bar_x_ = TwipsToPixels(kWB1Rect.left);
  message_bar_y_ = TwipsToPixels(kWB1Rect.top);
  entry("textURL").signal_changed().connect([this] { FollowStatusLine(); });
  saved_bar_.property_visible().signal_changed().connect([this] { PlaceMessageBar(); });
}

void FormMainView::PlaceMessageBar() {
  int below = 0;
  if (saved_bar_.get_visible()) {
    int minimum = 0, natural = 0, minimum_baseline = 0, natural_baseline = 0;
    const int width = upper_box_.get_width() > 0 ? upper_box_.get_width() : Px(kWB1Rect.width);
    saved_bar_.measure(Gtk::Orientation::VERTICAL, width, minimum, natural, minimum_baseline,
                       natural_baseline);
    below = std::max(natural, saved_bar_.get_height());
  }
  fixed_.move(message_bar_, message_bar_x_, message_bar_y_ + below);
}

void FormMainView::FollowStatusLine() {
  Gtk::Entry& status = entry("textURL");
  const Glib::ustring text = status.get_text();
  int text_width = 0, text_height = 0;
  status.create_pango_layout(text)->get_pixel_size(text_width, text_height);
  // The box's own room: its width less the padding and the border on either side.
  const int box = status.get_width() > 0 ? status.get_width() : Px(kStatusLineTwips);
  const bool whole = text_width <= box - kStatusLineInsetPx;
  status.set_tooltip_text(whole ? Glib::ustring() : text);
  status.set_has_tooltip(!whole);
  if (!whole) message_text_.set_text(text);
  message_bar_.set_visible(!whole);
  if (!whole) PlaceMessageBar();
}

void FormMainView::Place(Gtk::Widget& widget, const TwipRect& r, Stretch stretch) {
  widget.set_size_request(Px(r.width), Px(r.height));
  fixed_.put(widget, TwipsToPixels(r.left), TwipsToPixels(r.top));
  placed_.push_back({&widget, r, stretch});
}

namespace {
// The window's own size, kept apart from nobaru.ini, whose eleven lines stay as they are.
constexpr const char* kWindowSizeFile = "window.ini";
}  // namespace

void FormMainView::RestoreWindowSize() {
  const std::string& folder = form_->Path_Name;
  if (folder.empty()) return;
  try {
    const auto lines = ReadTextLines(folder + kWindowSizeFile);
    if (lines.size() < 2) return;
    // Lines 3 and 4: the text size of each pane, a whole percentage.
    for (std::size_t i = 2; i < lines.size() && i < 4; ++i)
      if (auto level = ParseZoom(lines[i]))
        webkit_web_view_set_zoom_level((i == 2 ? wb1_ : wb2_)->View(), *level);
    const int width = std::stoi(lines[0]), height = std::stoi(lines[1]);
    // Never beyond the screen: a size kept on a larger one is not taken up here.
    const Gdk::Rectangle work = WorkArea();
    if (width >= kSmallestWindowPx && height >= kSmallestWindowPx && width <= work.get_width() &&
        height <= work.get_height() - kFrameAllowancePx)
      set_default_size(width, height);
  } catch (const std::exception&) {
    // No size kept yet, or not ours to read: the design size stands.
  }
}

void FormMainView::SaveWindowSize() {
  const std::string& folder = form_->Path_Name;
  if (folder.empty() || get_width() <= 0) return;
  try {
    WriteTextLines(folder + kWindowSizeFile,
                   {std::to_string(get_width()), std::to_string(get_height()),
                    ZoomText(webkit_web_view_get_zoom_level(wb1_->View())),
                    ZoomText(webkit_web_view_get_zoom_level(wb2_->View()))});
  } catch (const Failure& e) {
    std::cerr << "nobaru: the window size was not kept: " << e.what() << '\n';
  }
}

void FormMainView::FollowWindowSize() {
  const int width = viewport_.get_width(), height = viewport_.get_height();
  if (width <= 0 || height <= 0) return;
  if (width == laid_out_width_ && height == laid_out_height_) return;
  laid_out_width_ = width;
  laid_out_height_ = height;
  const LayoutFit fit =
      FitLayout(width * platform::gtk::kTwipsPerPixel, height * platform::gtk::kTwipsPerPixel);
  for (const Placed& p : placed_) {
    const TwipRect r = FittedRect(p.design, p.stretch, fit);
    p.widget->set_size_request(Px(r.width), Px(r.height));
    fixed_.move(*p.widget, TwipsToPixels(r.left), TwipsToPixels(r.top));
    if (p.widget == &message_bar_) {
      message_bar_x_ = TwipsToPixels(r.left);
      message_bar_y_ = TwipsToPixels(r.top);
    }
  }
  PlaceMessageBar();
  // The shown picture moves with the right-hand column.
  for (std::size_t i = 0; i < kRoomCount; ++i)
    image_controls_[i]->SetOffset(FittedRect({kImageRect.left, kImageRect.top, 0, 0},
                                             Stretch::Keep, fit)
                                      .left -
                                  kImageRect.left);
}

void FormMainView::Build() {
  auto css = Gtk::CssProvider::create();
  // Without its style the window is unreadable (clipped captions): never fail silently.
  css->signal_parsing_error().connect(
      [](const Glib::RefPtr<const Gtk::CssSection>& section, const Glib::Error& error) {
        std::cerr << "nobaru: style sheet " << section->to_string() << ": " << error.what() << '\n';
      });
  css->load_from_path(DataDir() + "/nobaru.css");
  Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), css,
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  // Panes and the strip between them first, so the controls on the strip sit above it.
  // The bar for a saved copy sits over the page, never in it.
  saved_bar_.add_css_class("saved-bar");
  {
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        ".saved-bar{background:#fff4c2;color:#222;padding:4px 8px;border-bottom:1px solid #d9c36a;}");
    Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), css,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  saved_bar_.set_spacing(8);
  saved_bar_label_.set_hexpand(true);
  saved_bar_label_.set_xalign(0);
  saved_bar_label_.set_wrap(true);
  saved_bar_.append(saved_bar_label_);
  {
    auto retry = std::make_unique<Gtk::Button>("もう一度読み込む");
    retry->set_name("cmdRetrySaved");
    platform::gtk::SetAccessibleName(*retry, "ボードからもう一度読み込む");
    retry->set_visible(false);
    saved_bar_.append(*retry);
    buttons_["cmdRetrySaved"] = std::move(retry);
  }
  saved_bar_.set_visible(false);
  upper_box_.append(saved_bar_);
  wb1_->Widget().set_vexpand(true);
  upper_box_.append(wb1_->Widget());
  Place(upper_box_, kWB1Rect, Stretch::UpperPane);
  platform::gtk::SetAccessibleName(wb1_->Widget(), "メインペイン");
  Place(wb2_->Widget(), kWB2Rect, Stretch::LowerPane);
  platform::gtk::SetAccessibleName(wb2_->Widget(), "サブペイン");
  Shape12_.set_name("Shape12");
  Place(Shape12_, kStripRect, Stretch::Width);

  auto add_button = [this](std::string_view name, std::string_view caption, const TwipRect& rect,
                           std::string_view style) -> Gtk::Button& {
    // The automatic update is a switch: it stays pressed while it is on.
    auto b = name == "cmdLive" ? std::make_unique<Gtk::ToggleButton>(std::string(caption))
                               : std::make_unique<Gtk::Button>(std::string(caption));
    b->set_name(std::string(name));
    if (!style.empty()) b->add_css_class(std::string(style));
    Place(*b, rect);
    return *(buttons_[std::string(name)] = std::move(b));
  };
  for (std::size_t i = 0; i < kRoomCount; ++i) {
    const Room& room = RoomTable[i];
    add_button(room.RoomButton, room.RoomCaption,
               {room.ButtonLeft, 0, kRoomButtonWidth, kRoomButtonHeight}, "room");
    markers_[i].set_name(std::string(room.MarkerShape));
    indicators_[i].set_name(std::string(room.IndicatorShape));
    Place(markers_[i], {room.ButtonLeft + 360, 240, 855, 135});
    Place(indicators_[i], {room.ButtonLeft, 240, 375, 135});
    platform::gtk::SetAccessibleName(indicators_[i],
                                     std::string(room.RoomCaption) + "の新着ランプ");
    images_[i].set_name(std::string(room.RoomImage));
    images_[i].set_filename(DataDir() + "/rooms/" + std::string(room.RoomKey) + ".svg");
    images_[i].set_can_shrink(true);
    images_[i].set_content_fit(Gtk::ContentFit::CONTAIN);
    images_[i].set_alternative_text(std::string(room.RoomCaption));
    platform::gtk::SetAccessibleName(images_[i], std::string(room.RoomCaption) + "の絵");
    TwipRect image = kImageRect;
    if (i == kKunedo) image.left = 12000;
    // Pictures are moved by the room buttons; the picture control keeps their place.
    images_[i].set_size_request(Px(image.width), Px(image.height));
    fixed_.put(images_[i], TwipsToPixels(image.left), TwipsToPixels(image.top));
  }
  for (const ButtonSpec& row : kButtons) add_button(row.name, row.caption, row.rect, row.style);
  platform::gtk::SetAccessibleName(button("cmdLive"), "スレッドの自動更新");
  for (const EntrySpec& row : kEntries) {
    auto e = std::make_unique<Gtk::Entry>();
    e->set_name(std::string(row.name));
    e->set_editable(row.editable);
    // A pasted line break would shift the lines of nobaru.ini.
    e->property_truncate_multiline() = true;
    platform::gtk::SetAccessibleName(*e, std::string(row.accessible_name));
    if (!row.style.empty()) e->add_css_class(std::string(row.style));
    Place(*e, row.rect, row.name == "textURL" ? Stretch::Width : Stretch::Keep);
    entries_[std::string(row.name)] = std::move(e);
  }
  for (const LabelSpec& row : kLabels) {
    auto l = std::make_unique<Gtk::Label>(std::string(row.text));
    l->set_name(std::string(row.name));
    l->set_xalign(0);
    l->set_wrap(true);
    if (!row.style.empty()) l->add_css_class(std::string(row.style));
    Place(*l, row.rect);
    labels_[std::string(row.name)] = std::move(l);
  }
  label("Label5").set_xalign(0.5);

  ProgressBar1_.set_name("ProgressBar1");
  platform::gtk::SetAccessibleName(ProgressBar1_, "読込の進み具合");
  Place(ProgressBar1_, kProgressBarRect, Stretch::Width);
  chkSaikin_.set_name("chkSaikin");
  auto* saikin_caption = Gtk::make_managed<Gtk::Label>(std::string(kChkSaikinCaption));
  saikin_caption->set_wrap(true);
  saikin_caption->set_xalign(0);
  saikin_caption->set_max_width_chars(1);
  saikin_caption->set_hexpand(true);
  chkSaikin_.set_child(*saikin_caption);
  // The caption is a child of its own (so it wraps): the box does not take its name from it.
  platform::gtk::SetAccessibleName(chkSaikin_, std::string(kChkSaikinCaption));
  chkSaikin_.set_active(true);
  Place(chkSaikin_, kChkSaikinRect);
  Shape10_.set_name("Shape10");
  platform::gtk::SetAccessibleName(Shape10_, "更新告知ランプ");
  Place(Shape10_, kShape10Rect);
}

void FormMainView::MarkDateBox() {
  Gtk::Entry& box = entry("textLast_Access");
  const std::string text = box.get_text();
  // An empty box is a first start, not a mistake.
  if (text.empty() || LooksLikeDateText(text)) {
    box.remove_css_class("error");
    box.set_tooltip_text("");
  } else {
    box.add_css_class("error");
    box.set_tooltip_text("2001/01/01 の形で入力してください");
  }
}

void FormMainView::ShowWaiting(bool waiting) {
  if (waiting)
    set_cursor("progress");
  else
    set_cursor(Glib::RefPtr<Gdk::Cursor>());
}

void FormMainView::TellUser(const std::string& message, bool offer_quit) {
  constexpr int kQuit = 1;
  notice_ = std::make_unique<Gtk::MessageDialog>(
      *this, message, false, offer_quit ? Gtk::MessageType::ERROR : Gtk::MessageType::WARNING,
      offer_quit ? Gtk::ButtonsType::NONE : Gtk::ButtonsType::OK, false);
  notice_->set_name("notice");
  notice_->set_title(kProgramCaption);
  notice_->set_hide_on_close(true);
  if (offer_quit) {
    notice_->add_button("このまま続ける", Gtk::ResponseType::CLOSE);
    notice_->add_button("終了する", kQuit);
    notice_->set_default_response(kQuit);
  }
  notice_->signal_response().connect([this](int response) {
    notice_->hide();
    if (response == kQuit) close();
  });
  // The start-up runs before the window is shown; the notice must come up above it.
  Glib::signal_idle().connect_once(sigc::mem_fun(*this, &FormMainView::PresentNotice));
}

// Idle work is bound as members, so it never runs on a window that is gone.
void FormMainView::PresentNotice() {
  if (notice_) notice_->present();
}

void FormMainView::CloseNow() { close(); }

void FormMainView::MoveTopLeft() {
#ifdef GDK_WINDOWING_X11
  // Only X11 lets a program place its own window; elsewhere the compositor does.
  auto surface = get_surface();
  if (!surface) {
    signal_realize().connect([this] { MoveTopLeft(); });
    return;
  }
  if (GDK_IS_X11_SURFACE(surface->gobj())) {
    GdkDisplay* display = gdk_surface_get_display(surface->gobj());
    XMoveWindow(gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface->gobj()), 0,
                0);
  }
#endif
}

bool FormMainView::OnCloseRequest() {
  if (closed_) return false;  // the closing sequence has run: let the window go
  if (closing_) return true;
  closing_ = true;
  // A wait under way ends now; the closing sequence runs when its handler has ended.
  services_.CancelAll();
  // What stands in the comment box is kept first: the form's watcher sends it only after
  // a pause in typing. A pane that does not answer in time holds nothing up.
  wb2_->ReadCommentForm(kCommentReadDeadline,
                        [this](const std::optional<platform::gtk::FormText>& typed) {
                          gate_.Post([this, typed] { CloseSequence(typed); });
                        });
  return true;
}

bool FormMainView::Shown() {
  if (!get_visible()) return false;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(gobj()));
  return !(surface && GDK_IS_TOPLEVEL(surface) &&
           (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED));
}

void FormMainView::CloseSequence(const std::optional<platform::gtk::FormText>& typed) {
  if (typed) form_->WB2_FormTyped(wb2_->LocationURL(), typed->room, typed->thread, typed->text, false);
  form_->Form_Unload();
  Timer1_->SetEnabled(false);
  timUpdate_->SetEnabled(false);
  timWatch_->SetEnabled(false);
  timLive_->SetEnabled(false);
  form_->poller().Stop();
  SaveWindowSize();
  closed_ = true;
  // Not from inside the close request that may be running: GTK ignores a nested close.
  Glib::signal_idle().connect_once(sigc::mem_fun(*this, &FormMainView::CloseNow));
}

}  // namespace nobaru::main_window
