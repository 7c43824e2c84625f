#include "settings_dialog/form_settei_view.h"

#include <cstdlib>

#include "platform/gtk/twips.h"

namespace nobaru::settings_dialog {

namespace {

using platform::gtk::Px;
using platform::gtk::TwipsToPixels;

struct TwipRect {
  int left, top, width, height;
};

constexpr int kClientWidth = 7200;
constexpr int kClientHeight = 5760;

// Controls inside a frame are placed from the frame's inner top-left corner.
constexpr TwipRect kFrame1Rect{120, 60, 6960, 1920};
constexpr TwipRect kFrame2Rect{120, 2760, 2280, 2400};
constexpr std::string_view kFrame1Caption = "書き込みに関する設定";
constexpr std::string_view kFrame2Caption = "更新チェック";

struct FieldSpec {
  std::string_view name, label_name, caption;
  int top;
};
constexpr FieldSpec kFields[] = {
    {"txtName", "Label8", "名前", 60},
    {"txtPWD", "Label9", "削除PWD", 420},
    {"txtMail", "Label10", "メールアドレス", 780},
    {"txtURL", "Label11", "URL", 1140},
};
constexpr int kFieldLabelLeft = 120, kFieldLabelWidth = 1440;
constexpr int kFieldLeft = 1680, kFieldWidth = 5040, kFieldHeight = 300;
constexpr int kCheckLeft = 180, kCheckTop = 60, kCheckStep = 330;
constexpr int kCheckWidth = 1920, kCheckHeight = 300;

constexpr TwipRect kLabel1Rect{2400, 2040, 4680, 660};
constexpr TwipRect kLabel2Rect{2520, 2820, 4560, 660};
constexpr TwipRect kMessageRect{2520, 3600, 4560, 1440};
constexpr TwipRect kSaveRect{3480, 5220, 1680, 375};
constexpr TwipRect kCloseRect{5400, 5220, 1680, 375};

constexpr std::string_view kLabel1Text =
    "↑ここに登録された内容がコメント時に自動的に入力されます。URLは空白でも構いませんが、"
    "それ以外の項目は必ず入力してください";
constexpr std::string_view kLabel2Text =
    "←更新を自動チェックしたい部屋名の左側の□をクリック捨て、に「レ」を付けてください。";


void Place(Gtk::Fixed& fixed, Gtk::Widget& widget, const TwipRect& r) {
  widget.set_size_request(Px(r.width), Px(r.height));
  fixed.put(widget, TwipsToPixels(r.left), TwipsToPixels(r.top));
}

// A label that wraps inside its rectangle rather than widening it.
void MakeWrapping(Gtk::Label& label) {
  label.set_wrap(true);
  label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label.set_max_width_chars(1);
  label.set_yalign(0);
}

// The program's compact style, also when the dialog stands alone (tests).
void LoadStyleSheetOnce() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  const char* dir = std::getenv("NOBARU_DATA_DIR");
  auto css = Gtk::CssProvider::create();
  css->load_from_path(std::string(dir && *dir ? dir : NOBARU_DATA_DIR) + "/nobaru.css");
  Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), css,
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

FormSetteiView::FormSetteiView(platform::EventGate& gate, std::string program_folder,
                               std::function<std::string()> shown_last_access)
    : gate_(gate) {
  set_title("設定");
  // Said before the focus is set below: GTK otherwise gives a window whose focus was set
  // before it was shown no window role, and a screen reader finds no window.
  property_accessible_role() = Gtk::Accessible::Role::DIALOG;
  set_name("formSettei");
  add_css_class("nobaru");
  set_resizable(false);
  set_hide_on_close(true);
  // The window keeps its design size: a wrapping label would otherwise ask for the
  // height it needs one character per line.
  viewport_.set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::EXTERNAL);
  viewport_.set_propagate_natural_width(false);
  viewport_.set_propagate_natural_height(false);
  viewport_.set_size_request(Px(kClientWidth), Px(kClientHeight));
  viewport_.set_child(fixed_);
  set_child(viewport_);
  LoadStyleSheetOnce();
  Build();
  platform::gtk::SetAccessibleName(fixed_, "設定の項目");
  platform::gtk::NameToolkitParts(*this);

  for (const FieldSpec& row : kFields)
    text_boxes_.emplace(row.name, std::make_unique<platform::gtk::EntryTextBox>(entry(row.name)));
  for (std::size_t i = 0; i < kRoomCount; ++i)
    check_controls_[i] = std::make_unique<platform::gtk::CheckControl>(checks_[i]);
  message_control_ = std::make_unique<platform::gtk::LabelControl>(label("lblMessage"));
  // Empty until there is something to say: a screen reader still hears what it is for.
  const auto name_message = [this] {
    const std::string text = label("lblMessage").get_text();
    platform::gtk::SetAccessibleName(label("lblMessage"),
                                     "設定についてのお知らせ" + (text.empty() ? "" : "：" + text));
  };
  label("lblMessage").property_label().signal_changed().connect(name_message);
  name_message();
  auto text = [this](std::string_view name) -> platform::TextBox& {
    return *text_boxes_.find(name)->second;
  };
  FormSetteiControls controls{.txtName = text("txtName"),
                              .txtPWD = text("txtPWD"),
                              .txtMail = text("txtMail"),
                              .txtURL = text("txtURL"),
                              .RoomCheck = {},
                              .lblMessage = *message_control_};
  for (std::size_t i = 0; i < kRoomCount; ++i) controls.RoomCheck[i] = check_controls_[i].get();
  form_ = std::make_shared<FormSettei>(
      controls, FormSetteiServices{[this] { hide(); }, std::move(shown_last_access)},
      std::move(program_folder));

  button("cmdSetteiClose").signal_clicked().connect([this] {
    Post(&FormSettei::cmdSetteiClose_Click);
  });
  button("Command1").signal_clicked().connect([this] { Post(&FormSettei::Command1_Click); });
  // The close box is 保存せずに閉じる.
  signal_close_request().connect(
      [this] {
        Post(&FormSettei::Command1_Click);
        return true;
      },
      false);

  // Shown from the main window's handler, so the file is read inside the gate already.
  form_->Form_Load();
  set_focus(button("cmdSetteiClose"));
}

FormSetteiView::~FormSetteiView() = default;

void FormSetteiView::Post(void (FormSettei::*handler)()) {
  gate_.Post([form = std::weak_ptr<FormSettei>(form_), handler] {
    if (auto alive = form.lock()) (alive.get()->*handler)();
  });
}

Gtk::Button& FormSetteiView::button(std::string_view name) { return *buttons_.find(name)->second; }
Gtk::Entry& FormSetteiView::entry(std::string_view name) { return *entries_.find(name)->second; }
Gtk::Label& FormSetteiView::label(std::string_view name) { return *labels_.find(name)->second; }
Gtk::Frame& FormSetteiView::frame(std::string_view name) { return *frames_.find(name)->second; }

void FormSetteiView::Build() {
  // Children go in in the tab order: the two buttons, the four fields, the six boxes.
  auto add_button = [this](std::string_view name, std::string_view caption, const TwipRect& r) {
    auto b = std::make_unique<Gtk::Button>(std::string(caption));
    b->set_name(std::string(name));
    Place(fixed_, *b, r);
    buttons_[std::string(name)] = std::move(b);
  };
  add_button("cmdSetteiClose", "保存して閉じる", kSaveRect);
  add_button("Command1", "保存せずに閉じる", kCloseRect);

  auto add_frame = [this](std::string_view name, std::string_view caption,
                          const TwipRect& r) -> Gtk::Fixed& {
    auto f = std::make_unique<Gtk::Frame>(std::string(caption));
    f->set_name(std::string(name));
    platform::gtk::SetAccessibleName(*f, std::string(caption));
    auto area = std::make_unique<Gtk::Fixed>();
    platform::gtk::SetAccessibleName(*area, std::string(caption));
    f->set_child(*area);
    Place(fixed_, *f, r);
    frames_[std::string(name)] = std::move(f);
    return *(frame_areas_[std::string(name)] = std::move(area));
  };
  // Help and message texts wrap in their rectangles; a field's caption is one line.
  auto add_label = [this](Gtk::Fixed& fixed, std::string_view name, std::string_view text,
                          const TwipRect& r, std::string_view style) {
    auto l = std::make_unique<Gtk::Label>(std::string(text));
    l->set_name(std::string(name));
    l->set_xalign(0);
    if (!style.empty()) {
      MakeWrapping(*l);
      l->add_css_class(std::string(style));
    }
    Place(fixed, *l, r);
    labels_[std::string(name)] = std::move(l);
  };

  Gtk::Fixed& identity = add_frame("Frame1", kFrame1Caption, kFrame1Rect);
  for (const FieldSpec& row : kFields) {
    add_label(identity, row.label_name, row.caption,
              {kFieldLabelLeft, row.top, kFieldLabelWidth, kFieldHeight}, "");
    auto e = std::make_unique<Gtk::Entry>();
    e->set_name(std::string(row.name));
    e->property_truncate_multiline() = true;  // a paste keeps its first line, as one-line boxes do
    platform::gtk::SetAccessibleName(*e, std::string(row.caption));
    // A fallback text is there to be replaced: it is selected as the field takes the
    // focus, so typing replaces it whole. Tab selects a field's text anyway; a click would
    // put the cursor in it, so the click that brings the focus selects it instead.
    auto focus = Gtk::EventControllerFocus::create();
    auto click = Gtk::GestureClick::create();
    click->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    click->signal_pressed().connect(
        [entry = e.get(), within = focus.get(), gesture = click.get(),
         fallback = FallbackText(row.name)](int, double, double) {
          if (within->contains_focus() || entry->get_text().raw() != fallback) return;
          gesture->set_state(Gtk::EventSequenceState::CLAIMED);
          entry->grab_focus();
          entry->select_region(0, -1);
        });
    e->add_controller(focus);
    e->add_controller(click);
    Place(identity, *e, {kFieldLeft, row.top, kFieldWidth, kFieldHeight});
    entries_[std::string(row.name)] = std::move(e);
  }
  add_label(fixed_, "Label1", kLabel1Text, kLabel1Rect, "hint");

  Gtk::Fixed& flags = add_frame("Frame2", kFrame2Caption, kFrame2Rect);
  for (std::size_t i = 0; i < kRoomCount; ++i) {
    const Room& room = RoomTable[i];
    checks_[i].set_label(std::string(room.SettingsCaption));
    checks_[i].set_name(std::string(room.SettingsCheckBox));
    checks_[i].set_active(true);  // the design state
    Place(flags, checks_[i],
          {kCheckLeft, kCheckTop + static_cast<int>(i) * kCheckStep, kCheckWidth, kCheckHeight});
  }
  add_label(fixed_, "Label2", kLabel2Text, kLabel2Rect, "hint");
  add_label(fixed_, "lblMessage", "", kMessageRect, "message");
}

}  // namespace nobaru::settings_dialog
