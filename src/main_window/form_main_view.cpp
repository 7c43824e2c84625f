#include "main_window/form_main_view.h"

#include <cstdlib>

#include "platform/gtk/twips.h"
#include "platform/local_ip.h"

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>
#endif

namespace nobaru::main_window {

namespace {

using platform::gtk::TwipsToPixels;

constexpr int kClientWidth = 14745;
constexpr int kClientHeight = 10680;
constexpr int kImageWidth = 2655;
constexpr int kImageHeight = 945;
constexpr std::size_t kKunedo = 3;

int Px(int twips) { return static_cast<int>(TwipsToPixels(twips) + 0.5); }

}  // namespace

std::string FormMainView::DataDir() {
  if (const char* dir = std::getenv("NOBARU_DATA_DIR"); dir && *dir) return dir;
  return NOBARU_DATA_DIR;
}

FormMainView::FormMainView(Endpoints endpoints, FolderChoice folder, platform::EventGate& gate)
    : gate_(gate) {
  set_title("のばる  Ver.3.1");
  set_default_size(Px(kClientWidth), Px(kClientHeight));
  set_name("formMain");
  set_hide_on_close(true);  // the C++ object owns the window; closing only hides it
  add_css_class("nobaru");
  // Pictures parked outside the client area must neither show nor widen the window.
  viewport_.set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::EXTERNAL);
  viewport_.set_propagate_natural_width(false);
  viewport_.set_propagate_natural_height(false);
  viewport_.set_size_request(Px(kClientWidth), Px(kClientHeight));
  viewport_.set_child(fixed_);
  set_child(viewport_);

  wb1_ = std::make_unique<platform::gtk::WebKitPane>(gate_);
  wb2_ = std::make_unique<platform::gtk::WebKitPane>(gate_);
  Build();

  auto text = [this](const std::string& name) -> platform::TextBox& {
    text_boxes_.push_back(std::make_unique<platform::gtk::EntryTextBox>(entry(name)));
    return *text_boxes_.back();
  };
  chk_control_ = std::make_unique<platform::gtk::CheckControl>(chkSaikin_);
  progress_control_ = std::make_unique<platform::gtk::ProgressControl>(ProgressBar1_);
  shape10_control_ = std::make_unique<platform::gtk::ShapeControl>(Shape10_, MarkerLit);
  shape12_control_ = std::make_unique<platform::gtk::ShapeControl>(Shape12_, Rgb{0, 0, 255});
  label5_control_ = std::make_unique<platform::gtk::LabelControl>(Label5_, Rgb{128, 128, 128});
  for (std::size_t i = 0; i < kRoomCount; ++i) {
    // The design shows kunedo as the current room before any button is pressed.
    marker_controls_[i] = std::make_unique<platform::gtk::ShapeControl>(
        markers_[i], i == kKunedo ? MarkerLit : IndicatorOff);
    indicator_controls_[i] =
        std::make_unique<platform::gtk::ShapeControl>(indicators_[i], IndicatorOff);
    image_controls_[i] = std::make_unique<platform::gtk::PictureControl>(fixed_, images_[i]);
  }

  // Both timers fire every minute from the window's load on; their work comes later.
  Timer1_ = std::make_unique<platform::gtk::GlibTimer>(gate_, 60000, [] {});
  timUpdate_ = std::make_unique<platform::gtk::GlibTimer>(gate_, 60000, [] {});

  FormMainControls controls{*wb1_,
                            *wb2_,
                            text("textURL"),
                            text("textMSGNo"),
                            text("txtAllComment"),
                            text("txtLastCommentNo"),
                            text("textLast_Access"),
                            text("textIP"),
                            *chk_control_,
                            *progress_control_,
                            *shape10_control_,
                            *label5_control_,
                            *Timer1_,
                            *timUpdate_,
                            {},
                            {},
                            {}};
  for (std::size_t i = 0; i < kRoomCount; ++i) {
    controls.MarkerShape[i] = marker_controls_[i].get();
    controls.IndicatorShape[i] = indicator_controls_[i].get();
    controls.RoomImage[i] = image_controls_[i].get();
  }
  FormMainServices services{fetch_,
                            clock_,
                            clipboard_,
                            &platform::LocalIP,
                            [this] { MoveTopLeft(); },
                            [this] { close(); }};
  form_ = std::make_unique<FormMain>(controls, std::move(services), std::move(endpoints),
                                     std::move(folder));

  // Events.
  wb1_->ProgressChange.connect(
      [this](std::int32_t p, std::int32_t max) { form_->WB1_ProgressChange(p, max); });
  OnClick("commandBack", [this] { form_->commandBack_Click(); });
  OnClick("commandForward", [this] { form_->commandForward_Click(); });
  OnClick("commandUpdate", [this] { form_->commandUpdate_Click(); });
  OnClick("cmdList", [this] { form_->cmdList_Click(); });
  OnClick("commandSearch", [this] { form_->commandSearch_Click(); });
  OnClick("commandEnd", [this] { form_->commandEnd_Click(); });
  for (std::size_t i = 0; i < kRoomCount; ++i)
    OnClick(std::string(RoomTable[i].RoomButton), [this, i] { form_->RoomButton_Click(i); });
  // While a handler waits on the board, 読込中止 is for that wait: it ends the fetch and
  // the loads the panes have under way now, and the handler then goes on as after any
  // failed fetch. Queued behind it instead, the stop would cut off the page the handler
  // opens next (the previous list). Stopping panes touches no window variable.
  button("commandStop").signal_clicked().connect([this] {
    if (gate_.Busy()) {
      fetch_.Cancel();
      form_->commandStop_Click();
      return;
    }
    gate_.Post([this] { form_->commandStop_Click(); });
  });
  entry("textLast_Access").signal_changed().connect([this] {
    gate_.Post([this] { form_->textLast_Access_Change(); });
  });
  property_is_active().signal_changed().connect([this] {
    if (!is_active() || !returning_from_own_window_) return;
    returning_from_own_window_ = false;
    gate_.Post([this] { form_->Form_Activate(); });
  });
  signal_close_request().connect(sigc::mem_fun(*this, &FormMainView::OnCloseRequest), false);

  // Load, then the first activation that follows it at once.
  Timer1_->SetEnabled(true);
  timUpdate_->SetEnabled(true);
  gate_.Post([this] { form_->Form_Load(); });
  gate_.Post([this] { form_->Form_Activate(); });
}

FormMainView::~FormMainView() = default;

Gtk::Button& FormMainView::button(const std::string& name) { return *buttons_.at(name); }
Gtk::Entry& FormMainView::entry(const std::string& name) { return *entries_.at(name); }

void FormMainView::Place(Gtk::Widget& widget, int left, int top, int width, int height) {
  widget.set_size_request(Px(width), Px(height));
  fixed_.put(widget, TwipsToPixels(left), TwipsToPixels(top));
}

Gtk::Button& FormMainView::AddButton(const std::string& name, const std::string& caption, int left,
                                     int top, int width, int height) {
  auto b = std::make_unique<Gtk::Button>(caption);
  b->set_name(name);
  b->set_tooltip_text(caption);
  Place(*b, left, top, width, height);
  return *(buttons_[name] = std::move(b));
}

Gtk::Entry& FormMainView::AddEntry(const std::string& name, int left, int top, int width,
                                   int height) {
  auto e = std::make_unique<Gtk::Entry>();
  e->set_name(name);
  Place(*e, left, top, width, height);
  return *(entries_[name] = std::move(e));
}

Gtk::Label& FormMainView::AddLabel(Gtk::Label& label, const std::string& text, int left, int top,
                                   int width, int height) {
  label.set_text(text);
  label.set_xalign(0);
  label.set_wrap(true);
  Place(label, left, top, width, height);
  return label;
}

void FormMainView::OnClick(const std::string& name, std::function<void()> handler) {
  button(name).signal_clicked().connect(
      [this, handler = std::move(handler)] { gate_.Post(handler); });
}

void FormMainView::Build() {
  auto css = Gtk::CssProvider::create();
  css->load_from_path(DataDir() + "/nobaru.css");
  Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), css,
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  // Panes and the strip between them first, so the controls on the strip sit above it.
  Place(wb1_->Widget(), 120, 360, 11775, 6975);
  Place(wb2_->Widget(), 120, 7800, 11775, 2895);
  Shape12_.set_name("Shape12");
  Place(Shape12_, 120, 7320, 14535, 495);

  AddButton("commandBack", "戻る", 120, 0, 855, 375);
  AddButton("commandForward", "進む", 960, 0, 855, 375);
  AddButton("commandUpdate", "更新", 1920, 0, 855, 375);
  for (std::size_t i = 0; i < kRoomCount; ++i) {
    const Room& room = RoomTable[i];
    AddButton(std::string(room.RoomButton), std::string(room.RoomCaption), room.ButtonLeft, 0, 1215,
              255)
        .add_css_class("room");
    markers_[i].set_name(std::string(room.MarkerShape));
    indicators_[i].set_name(std::string(room.IndicatorShape));
    Place(markers_[i], room.ButtonLeft + 360, 240, 855, 135);
    Place(indicators_[i], room.ButtonLeft, 240, 375, 135);
    images_[i].set_name(std::string(room.RoomImage));
    images_[i].set_filename(DataDir() + "/rooms/" + std::string(room.RoomKey) + ".svg");
    images_[i].set_can_shrink(true);
    images_[i].set_content_fit(Gtk::ContentFit::CONTAIN);
    Place(images_[i], i == kKunedo ? 12000 : 15000, 360, kImageWidth, kImageHeight);
  }
  AddButton("cmdList", "リスト", 10320, 0, 1575, 375);
  AddButton("commandHowtouse", "使い方", 12000, 0, 1335, 375);
  AddButton("commandEnd", "終了", 13320, 0, 1335, 375);

  AddButton("cmdCopyUrl", "URLをクリップボードにコピー", 360, 7320, 3255, 255)
      .add_css_class("strip");
  AddButton("commandInyou", "引用符号［>>］をクリップボードに付加", 360, 7560, 3255, 255)
      .add_css_class("strip");
  AddEntry("textURL", 3840, 7360, 6255, 270).add_css_class("on-blue");
  ProgressBar1_.set_name("ProgressBar1");
  Place(ProgressBar1_, 3840, 7560, 6255, 255);
  AddEntry("textMSGNo", 10200, 7340, 1695, 225);
  AddButton("commandMSGNoClear", "Clear", 10200, 7560, 795, 240).add_css_class("strip");
  AddButton("cmdShowSled", "表示", 11040, 7560, 855, 240).add_css_class("strip");
  AddEntry("txtAllComment", 12240, 7350, 615, 240).add_css_class("on-blue");
  AddLabel(Label1_, "のｺﾒﾝﾄがあります", 12900, 7350, 1755, 240).add_css_class("on-blue");
  AddEntry("txtLastCommentNo", 12240, 7575, 615, 240).add_css_class("on-blue");
  AddLabel(Label22_, "まで既読です", 12900, 7575, 1755, 240).add_css_class("on-blue");

  AddButton("commandCT", "Vorez Odedo", 12000, 1320, 1335, 375);
  AddButton("cmdOpenSettei", "設定", 13320, 1320, 1335, 375);
  chkSaikin_.set_name("chkSaikin");
  auto* saikin_caption =
      Gtk::make_managed<Gtk::Label>("前回アクセス以降更新分を読み書き対象にする");
  saikin_caption->set_wrap(true);
  saikin_caption->set_xalign(0);
  saikin_caption->set_max_width_chars(1);
  saikin_caption->set_hexpand(true);
  chkSaikin_.set_child(*saikin_caption);
  chkSaikin_.set_active(true);
  Place(chkSaikin_, 12000, 1800, 2415, 495);
  AddLabel(Label7_, "前回のアクセスは・・・（修正可）", 12000, 2400, 2655, 240);
  AddEntry("textLast_Access", 12000, 2640, 2655, 270);
  AddLabel(Label2_, "2001/01/01のように日付だけも可", 12120, 3000, 2535, 240).add_css_class("hint");
  AddButton("cmdPost", "新規投稿", 12000, 3480, 1335, 375);
  AddButton("cmdUpdate", "更新告知", 13320, 3480, 1335, 375);
  Shape10_.set_name("Shape10");
  Place(Shape10_, 13320, 3840, 1335, 135);
  AddButton("commandSearch", "検索", 12000, 4680, 1335, 375);
  AddButton("commandStop", "読込中止", 13320, 4680, 1335, 375);
  AddEntry("textIP", 12000, 5160, 2655, 240).set_editable(false);
  AddButton("commandChat", "のばるチャット", 12000, 5400, 1335, 255);
  AddButton("commandChat2", "使い方", 13320, 5400, 1335, 255);
  AddButton("Command1", "ぴよけら", 12000, 8040, 2535, 375);
  AddLabel(Label5_, "ぴよけらライブカム", 12000, 8400, 2535, 255).set_xalign(0.5);
  AddLabel(Label6_, "ぴよけらライブカムは「ぴよけら」トップメニューのリンクをたどってください",
           12120, 8760, 2415, 615)
      .add_css_class("hint");
  AddButton("Command2", "ぬぺろ", 12000, 9480, 2535, 375);

  entry("textURL").set_editable(false);  // a status line: nothing reacts to typing in it
}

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
  fetch_.Cancel();
  clipboard_.Cancel();
  gate_.Post([this] {
    form_->Form_Unload();
    Timer1_->SetEnabled(false);
    timUpdate_->SetEnabled(false);
    closed_ = true;
    // Not from inside the close request that may be running: GTK ignores a nested close.
    Glib::signal_idle().connect_once([this] { close(); });
  });
  return true;
}

}  // namespace nobaru::main_window
