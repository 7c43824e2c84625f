#include "chat/form_chat_view.h"

#include "main_window/data_dir.h"

namespace nobaru::chat {

namespace {

constexpr const char* kCaption = "のばるチャット";

std::string DataDir() { return main_window::FindDataDir(main_window::DataDirHere()).dir; }

void Caption(Gtk::Label& label, const char* name, const char* text) {
  label.set_name(name);
  label.set_text(text);
  label.set_xalign(0);
}

}  // namespace

FormChatView::FormChatView(std::string Path_Name, platform::gtk::DesktopServices& services,
                           ChatPorts ports)
    : gate_(services.gate), Winsock_(services.gate) {
  set_title(kCaption);
  // Said before the focus is set below: GTK otherwise gives a window whose focus was set
  // before it was shown no window role, and a screen reader finds no window.
  property_accessible_role() = Gtk::Accessible::Role::WINDOW;
  set_name("formChat");
  set_default_size(560, 520);
  set_hide_on_close(true);  // the C++ object owns the window; closing only hides it
  Build();
  platform::gtk::NameToolkitParts(*this);

  THost_control_ = std::make_unique<platform::gtk::EntryTextBox>(THost_);
  TInput_control_ = std::make_unique<platform::gtk::EntryTextBox>(TInput_);
  OSvr_control_ = std::make_unique<platform::gtk::OptionControl>(OSvr_);
  CBind_control_ = std::make_unique<platform::gtk::ButtonControl>(button("CBind"));
  LB_control_ = std::make_unique<platform::gtk::ListControl>(LB_);
  SB_control_ = std::make_unique<platform::gtk::StatusControl>(SB_);
  form_ = std::make_unique<FormChat>(
      FormChatControls{*THost_control_, *OSvr_control_, *CBind_control_, *LB_control_,
                       *TInput_control_, *SB_control_},
      FormChatServices{Winsock_, services.clock, [this] { close(); }}, std::move(Path_Name), ports);

  // Events. The socket's own come through the gate already.
  auto post = [this](void (FormChat::*handler)()) {
    return [this, handler] { gate_.Post([this, handler] { (form_.get()->*handler)(); }); };
  };
  button("CBind").signal_clicked().connect(post(&FormChat::CBind_Click));
  button("CClose").signal_clicked().connect(post(&FormChat::CClose_Click));
  button("Command1").signal_clicked().connect(post(&FormChat::Command1_Click));
  button("Command2").signal_clicked().connect(post(&FormChat::Command2_Click));
  TInput_.signal_activate().connect([this] { gate_.Post([this] { form_->TInput_KeyPress(13); }); });

  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType state) {
        if (keyval != GDK_KEY_Tab && keyval != GDK_KEY_ISO_Left_Tab && keyval != GDK_KEY_KP_Tab)
          return false;
        const bool shift = (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
        FocusNext(keyval == GDK_KEY_ISO_Left_Tab || shift);
        return true;
      },
      false);
  add_controller(keys);
  signal_close_request().connect(sigc::mem_fun(*this, &FormChatView::OnCloseRequest), false);

  set_focus(THost_);
  gate_.Post([this] { form_->Form_Load(); });
}

FormChatView::~FormChatView() {
  form_.reset();
  Winsock_.Close();
}

Gtk::Button& FormChatView::AddButton(std::string_view name, std::string_view caption) {
  auto b = std::make_unique<Gtk::Button>(std::string(caption));
  b->set_name(std::string(name));
  return *(buttons_[std::string(name)] = std::move(b));
}

Gtk::Button& FormChatView::button(std::string_view name) { return *buttons_.find(name)->second; }

void FormChatView::Build() {
  grid_.set_margin(8);
  grid_.set_row_spacing(4);
  grid_.set_column_spacing(6);
  set_child(grid_);

  // Top row: the address, the option, 接続 and the banner at the right.
  Caption(Label1_, "Label1", "相手のIPアドレスを入力");
  THost_.set_name("THost");
  THost_.set_hexpand(true);
  THost_.set_max_length(255);
  platform::gtk::SetAccessibleName(THost_, "相手のIPアドレス");
  OSvr_.set_name("OSvr");
  // In a group, a checked option stays checked when clicked again, as the window wants.
  OSvr_.set_group(osvr_group_);
  OSvr_.set_valign(Gtk::Align::CENTER);
  OSvr_.set_tooltip_text("先に声を掛ける人がチェック");
  platform::gtk::SetAccessibleName(OSvr_, "先に声を掛ける人がチェック");
  Gtk::Button& CBind = AddButton("CBind", "接続");
  CBind.set_valign(Gtk::Align::CENTER);
  Image1_.set_name("Image1");
  Image1_.set_filename(DataDir() + "/chat_banner.svg");
  Image1_.set_can_shrink(false);
  Image1_.set_content_fit(Gtk::ContentFit::CONTAIN);
  Image1_.set_halign(Gtk::Align::END);
  Image1_.set_valign(Gtk::Align::START);
  Image1_.set_alternative_text(kCaption);
  platform::gtk::SetAccessibleName(Image1_, kCaption);
  Caption(Label2_, "Label2", "先に声を掛ける人がチェックしてください↑");
  Label2_.set_xalign(1);  // its arrow under the option
  Caption(Label4_, "Label4", "両者がチェックするとお互いのメッセージが見えません");
  Label4_.set_xalign(1);

  grid_.attach(Label1_, 0, 0);
  grid_.attach(THost_, 0, 1);
  grid_.attach(OSvr_, 1, 1);
  grid_.attach(CBind, 2, 1);
  grid_.attach(Image1_, 3, 0, 1, 4);
  grid_.attach(Label2_, 0, 2, 2, 1);
  grid_.attach(Label4_, 0, 3, 2, 1);

  // The message list fills the middle.
  LB_.set_name("LB");
  LB_.set_selection_mode(Gtk::SelectionMode::SINGLE);
  platform::gtk::SetAccessibleName(LB_, "メッセージ一覧");
  LB_scroll_.set_child(LB_);
  LB_scroll_.set_vexpand(true);
  LB_scroll_.set_hexpand(true);
  LB_scroll_.set_has_frame(true);
  LB_scroll_.set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::AUTOMATIC);
  // New lines come at the end: keep the end in view.
  auto adjustment = LB_scroll_.get_vadjustment();
  adjustment->signal_changed().connect([adjustment] {
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
  });
  grid_.attach(LB_scroll_, 0, 4, 4, 1);

  // Below it: the clear buttons, the input box and 終了.
  Gtk::Button& Command1 = AddButton("Command1", "△メッセージのクリア");
  Command1.set_halign(Gtk::Align::END);
  grid_.attach(Command1, 2, 5, 2, 1);
  Caption(Label3_, "Label3", "相手に送るメッセージ（リターンで送信します）");
  Label3_.set_valign(Gtk::Align::END);
  grid_.attach(Label3_, 0, 6, 2, 1);
  Gtk::Button& Command2 = AddButton("Command2", "▽メッセージのクリア");
  Command2.set_halign(Gtk::Align::END);
  grid_.attach(Command2, 2, 6, 2, 1);
  TInput_.set_name("TInput");
  TInput_.set_hexpand(true);
  platform::gtk::SetAccessibleName(TInput_, "相手に送るメッセージ");
  grid_.attach(TInput_, 0, 7, 4, 1);
  Gtk::Button& CClose = AddButton("CClose", "チャット終了");
  CClose.set_halign(Gtk::Align::END);
  grid_.attach(CClose, 2, 8, 2, 1);

  // The status bar along the bottom edge.
  auto* rule = Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL);
  grid_.attach(*rule, 0, 9, 4, 1);
  SB_.set_name("SB");
  SB_.set_xalign(0);
  // Long texts wrap rather than widen the window.
  SB_.set_wrap(true);
  SB_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  SB_.set_width_chars(40);
  SB_.set_max_width_chars(40);
  SB_.set_selectable(true);
  SB_.set_focusable(false);
  platform::gtk::SetAccessibleName(SB_, "状態");
  grid_.attach(SB_, 0, 10, 4, 1);

  tab_order_ = {{"THost", &THost_},      {"OSvr", &OSvr_},       {"CBind", &CBind},
                {"CClose", &CClose},     {"LB", &LB_},           {"TInput", &TInput_},
                {"Command1", &Command1}, {"Command2", &Command2}};
}

std::vector<std::string> FormChatView::Lines() const {
  std::vector<std::string> lines;
  for (int i = 0; i < LB_control_->ListCount(); ++i) lines.push_back(LB_control_->Item(i));
  return lines;
}

std::string FormChatView::FocusedName() const {
  const Gtk::Widget* focus = get_focus();
  if (!focus) return "";
  for (const auto& [name, widget] : tab_order_)
    if (focus == widget || focus->is_ancestor(*widget)) return name;
  return "";
}

bool FormChatView::FocusNext(bool backward) {
  const int count = static_cast<int>(tab_order_.size());
  int current = -1;
  const std::string focused = FocusedName();
  for (int i = 0; i < count; ++i)
    if (tab_order_[static_cast<std::size_t>(i)].first == focused) current = i;
  if (current < 0) current = backward ? 0 : count - 1;
  for (int step = 1; step <= count; ++step) {
    const int i = ((current + (backward ? -step : step)) % count + count) % count;
    Gtk::Widget& widget = *tab_order_[static_cast<std::size_t>(i)].second;
    // A disabled control (接続 once connected) is passed over.
    if (widget.is_sensitive() && widget.is_visible() && widget.grab_focus()) return true;
  }
  return false;
}

bool FormChatView::OnCloseRequest() {
  // The port goes at once, and a name lookup under way ends; the window then hides and
  // the program destroys it when no handler is running any more.
  Winsock_.Close();
  return false;
}

}  // namespace nobaru::chat
