// The window's actions on the toolkit: buttons and keys to one handler through the event
// gate, the focus order, F6, the find bar, text size, the panes' context menus and links
// that ask for a new window.
#include <webkit/webkit.h>

#include <cmath>
#include <iostream>
#include <utility>

#include "main_window/form_main_view.h"
#include "reader/json.h"
#include "reader/page_protocol.h"

namespace nobaru::main_window {

namespace {

constexpr char kViewKey[] = "nobaru-form-main";

// Within this many µs a second Tab move is the same key press (a held key repeats at
// 25–40 ms).
constexpr std::int64_t kSamePressUs = 30'000;

// GtkWindow's own focus movement, kept for every window that is not formMain.
gboolean (*window_focus)(GtkWidget*, GtkDirectionType) = nullptr;

gboolean FocusHook(GtkWidget* widget, GtkDirectionType direction) {
  if (auto* view = static_cast<FormMainView*>(g_object_get_data(G_OBJECT(widget), kViewKey)))
    return view->MoveFocusFromToolkit(direction);
  return window_focus(widget, direction);
}

}  // namespace

bool FormMainView::MoveFocusFromToolkit(GtkDirectionType direction) {
  if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD)
    return window_focus(GTK_WIDGET(gobj()), direction);
  // A Tab that takes the focus out of a page reaches the window twice, in either order: as
  // the page asking to give up the focus, and as the key the page did not use. The second,
  // a moment after the first, is the same press: moved on, it would skip a control.
  const std::int64_t now = g_get_monotonic_time();
  if (now - std::exchange(left_pane_at_, 0) < kSamePressUs) return true;
  const bool from_pane = FocusedPane() != nullptr;
  const bool moved = MoveFocus(direction == GTK_DIR_TAB_FORWARD);
  if (from_pane && moved) left_pane_at_ = now;
  return moved;
}

Gtk::Widget* FormMainView::FocusWidget(std::string_view name) {
  if (name == "WB1") return &wb1_->Widget();
  if (name == "WB2") return &wb2_->Widget();
  if (name == "chkSaikin") return &chkSaikin_;
  if (auto b = buttons_.find(name); b != buttons_.end()) return b->second.get();
  if (auto e = entries_.find(name); e != entries_.end()) return e->second.get();
  return nullptr;
}

std::string_view FormMainView::FocusedName() {
  Gtk::Widget* focus = get_focus();
  if (!focus) return {};
  for (std::string_view name : kFocusOrder) {
    Gtk::Widget* w = FocusWidget(name);
    if (w && (focus == w || focus->is_ancestor(*w))) return name;
  }
  return {};
}

FocusKind FormMainView::FocusedKind() {
  Gtk::Widget* focus = get_focus();
  if (focus && GTK_IS_EDITABLE(focus->gobj())) return FocusKind::TextBox;
  if (platform::gtk::WebKitPane* pane = FocusedPane())
    return page_text_focus_[pane == wb2_.get() ? 1 : 0] ? FocusKind::TextBox : FocusKind::Pane;
  return FocusKind::Control;
}

void FormMainView::ViewPageMessage(platform::gtk::WebKitPane& pane, const std::string& json) {
  // The window reads only where the focus is; the rest is the form's (the reader's
  // findings are big: not parsed twice).
  if (json.find("\"Page.TextFocus\"") == std::string::npos) return;
  const std::optional<reader::protocol::Incoming> message = reader::protocol::Parse(json);
  if (!message) return;
  if (const auto* focus = std::get_if<reader::protocol::PageTextFocus>(&*message))
    page_text_focus_[&pane == wb2_.get() ? 1 : 0] = focus->editable;
}

platform::gtk::WebKitPane* FormMainView::FocusedPane() {
  Gtk::Widget* focus = get_focus();
  if (!focus) return nullptr;
  for (auto* pane : {wb1_.get(), wb2_.get()})
    if (focus == &pane->Widget() || focus->is_ancestor(pane->Widget())) return pane;
  return nullptr;
}

bool FormMainView::MoveFocus(bool forward) {
  Gtk::Widget* focus = get_focus();
  if (find_bar_ && focus && focus->is_ancestor(*find_bar_)) {
    // Round the bar's own controls, then back to the page it searches.
    if (find_bar_->child_focus(forward ? Gtk::DirectionType::TAB_FORWARD
                                       : Gtk::DirectionType::TAB_BACKWARD))
      return true;
    if (WebKitWebView* view = find_bar_->Target()) {
      gtk_widget_grab_focus(GTK_WIDGET(view));
      return true;
    }
  }
  std::string_view at = FocusedName();
  for (std::size_t tries = 0; tries < std::size(kFocusOrder); ++tries) {
    at = NextInFocusOrder(at, forward);
    Gtk::Widget* w = FocusWidget(at);
    if (w && w->is_visible() && w->is_sensitive() && w->grab_focus()) return true;
  }
  return false;
}

void FormMainView::MoveToArea(bool forward) {
  FocusArea now = FocusArea::Controls;
  if (platform::gtk::WebKitPane* pane = FocusedPane())
    now = pane == wb1_.get() ? FocusArea::UpperPane : FocusArea::LowerPane;
  switch (NextArea(now, forward)) {
    case FocusArea::Controls:
      FocusWidget(kFocusOrder[0])->grab_focus();
      break;
    case FocusArea::UpperPane:
      wb1_->Widget().grab_focus();
      break;
    case FocusArea::LowerPane:
      wb2_->Widget().grab_focus();
      break;
  }
  set_focus_visible(true);
}

void FormMainView::RunAction(const ActionSpec& a) {
  if (a.run && a.acts_during_wait && gate_.Busy()) {
    // 読込中止 while a handler waits on the board is for that wait: it ends the fetch and
    // the loads the panes have under way now, and the handler then goes on as after any
    // failed fetch. Queued behind it instead, the stop would cut off the page the handler
    // opens next (the previous list). Stopping panes touches no window variable.
    services_.fetch.Cancel();
    services_.clipboard.Cancel();
    (form_.get()->*a.run)();
    return;
  }
  if (a.run) {
    gate_.Post([this, run = a.run] { (form_.get()->*run)(); });
  } else if (a.room >= 0) {
    gate_.Post([this, row = static_cast<std::size_t>(a.room)] { form_->RoomButton_Click(row); });
  } else {
    RunViewAction(a.name);
  }
}

void FormMainView::RunViewAction(std::string_view name) {
  // The view's own commands touch no window variable: they need not wait for the gate.
  if (name == "find") return OpenFindBar();
  if (name == "find-next" || name == "find-previous") {
    if (!find_bar_->IsOpen()) return OpenFindBar();
    return name == "find-next" ? find_bar_->Next() : find_bar_->Previous();
  }
  if (name == "zoom-in" || name == "zoom-out" || name == "zoom-reset") {
    platform::gtk::WebKitPane* pane = FocusedPane();
    if (!pane) pane = pointer_pane_;
    if (!pane) pane = wb1_.get();
    return ZoomPane(*pane, name == "zoom-in" ? 1 : name == "zoom-out" ? -1 : 0);
  }
  if (name == "next-area" || name == "previous-area") return MoveToArea(name == "next-area");
  if (name == "shortcuts") return ShowShortcuts();
}

void FormMainView::ZoomPane(platform::gtk::WebKitPane& pane, int direction) {
  WebKitWebView* view = pane.View();
  const double level = ZoomStep(webkit_web_view_get_zoom_level(view), direction);
  webkit_web_view_set_zoom_level(view, level);
  // The page alone does not tell how far it was made larger or smaller.
  entry("textURL").set_text(ZoomStatusText(&pane == wb1_.get(), level));
}

void FormMainView::OpenFindBar() {
  platform::gtk::WebKitPane* pane = FocusedPane();
  if (!pane && find_bar_->IsOpen()) {
    find_bar_->Open(find_bar_->Target());
    return;
  }
  if (!pane) pane = pointer_pane_ ? pointer_pane_ : wb1_.get();
  // Over the pane's top right corner, where the page's own text is least often.
  double x = 0, y = 0;
  pane->Widget().translate_coordinates(fixed_, 0, 0, x, y);
  find_bar_->set_visible(true);
  int natural_width = 0, minimum = 0, baseline = 0, natural_baseline = 0;
  find_bar_->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural_width, baseline,
                     natural_baseline);
  const double right = x + pane->Widget().get_width();
  // Never over the rooms' lamps, which stand right above the upper pane's edge.
  for (std::size_t i = 0; i < kRoomCount; ++i)
    for (Gtk::Widget* lamp : {static_cast<Gtk::Widget*>(&indicators_[i]), static_cast<Gtk::Widget*>(&markers_[i])}) {
      double lamp_x = 0, lamp_bottom = 0;
      lamp->translate_coordinates(fixed_, 0, lamp->get_height(), lamp_x, lamp_bottom);
      y = std::max(y, lamp_bottom + 2);
    }
  fixed_.move(*find_bar_, std::max(x, right - natural_width - 16), y);
  find_bar_->Open(pane->View());
}

void FormMainView::OpenNewWindowLink(const std::string& uri) {
  // The board's own pages open in the main pane: the lower pane's board top link, which
  // the board marks for a new window, belongs with the board.
  if (OpensInMainPane(uri, form_->endpoints().BoardBaseUrl)) {
    gate_.Post([this, uri] {
      try {
        wb1_->Navigate(uri);
      } catch (const std::exception&) {
        entry("textURL").set_text("ページを開けませんでした: " + uri);
      }
    });
    return;
  }
  OpenInBrowser(uri);
}

void FormMainView::OpenInBrowser(const std::string& uri) {
  if (!IsWebAddress(uri)) {
    entry("textURL").set_text("このリンクはブラウザでは開けません: " + uri);
    return;
  }
  if (open_in_browser_for_test_) return open_in_browser_for_test_(uri);
  Gio::AppInfo::launch_default_for_uri_async(
      uri, Glib::RefPtr<Gio::AppLaunchContext>(),
      [this, uri](Glib::RefPtr<Gio::AsyncResult>& result) {
        bool opened = false;
        try {
          opened = Gio::AppInfo::launch_default_for_uri_finish(result);
        } catch (const Glib::Error&) {
        }
        if (!opened) entry("textURL").set_text("ブラウザを開けませんでした: " + uri);
      });
}

void FormMainView::BindActions() {
  for (const ActionSpec& a : kActions) {
    auto action = Gio::SimpleAction::create(std::string(a.name));
    action->signal_activate().connect([this, &a](const Glib::VariantBase&) { RunAction(a); });
    add_action(action);
    if (a.button.empty()) continue;
    Gtk::Button& b = button(a.button);
    b.set_action_name("win." + std::string(a.name));
    std::string keys;
    for (std::string_view key : ShownKeys(a)) keys += (keys.empty() ? "" : ", ") + KeyText(key);
    if (!keys.empty()) b.set_tooltip_text(std::string(a.title) + " (" + keys + ")");
  }

  // Keys: the window hears them after the control with the focus (a page's form field, a
  // text box) has had its turn.
  auto shortcuts = Gtk::ShortcutController::create();
  shortcuts->set_name("nobaru-keys");
  for (const ActionSpec& a : kActions)
    for (std::string_view key : a.keys) {
      if (key.empty()) continue;
      auto trigger = Gtk::ShortcutTrigger::parse_string(std::string(key));
      if (!trigger) {
        std::cerr << "nobaru: unknown key " << key << '\n';
        continue;
      }
      shortcuts->add_shortcut(Gtk::Shortcut::create(
          trigger, Gtk::CallbackAction::create([this, &a](Gtk::Widget&, const Glib::VariantBase&) {
            if (!KeyRunsAction(a, FocusedKind())) return false;
            RunAction(a);
            return true;
          })));
    }
  add_controller(shortcuts);

  // A page keeps the keys it handles, and WebKit's page takes Alt+← / Alt+→ whether or not
  // anything in it uses them: back and forward are the window's before the page hears
  // them, unless the page's focus is in a text field.
  std::vector<std::pair<Glib::RefPtr<Gtk::ShortcutTrigger>, const ActionSpec*>> history_keys;
  for (std::string_view name : {"back", "forward"})
    for (std::string_view key : FindAction(name)->keys)
      if (!key.empty())
        if (auto trigger = Gtk::ShortcutTrigger::parse_string(std::string(key)))
          history_keys.emplace_back(trigger, FindAction(name));
  auto before_pages = Gtk::EventControllerKey::create();
  before_pages->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  before_pages->signal_key_pressed().connect(
      [this, c = before_pages.get(), history_keys](guint, guint, Gdk::ModifierType) {
        const auto event = c->get_current_event();
        if (!event || !FocusedPane()) return false;
        for (const auto& [trigger, action] : history_keys) {
          if (gtk_shortcut_trigger_trigger(trigger->gobj(), const_cast<GdkEvent*>(event->gobj()),
                                           false) != GDK_KEY_MATCH_EXACT)
            continue;
          if (!KeyRunsAction(*action, FocusedKind())) return false;
          RunAction(*action);
          return true;
        }
        return false;
      },
      false);
  add_controller(before_pages);

  // The mouse's back and forward buttons, wherever the pointer is.
  auto side_buttons = Gtk::GestureClick::create();
  side_buttons->set_button(0);
  side_buttons->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  side_buttons->signal_pressed().connect([this, g = side_buttons.get()](int, double, double) {
    const unsigned pressed = g->get_current_button();
    if (pressed != 8 && pressed != 9) return;
    g->set_state(Gtk::EventSequenceState::CLAIMED);
    RunAction(*FindAction(pressed == 8 ? "back" : "forward"));
  });
  add_controller(side_buttons);

  for (auto* pane : {wb1_.get(), wb2_.get()}) {
    // Ctrl+wheel sizes the text of the pane under the pointer.
    auto wheel = Gtk::EventControllerScroll::create();
    wheel->set_flags(Gtk::EventControllerScroll::Flags::VERTICAL);
    wheel->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    wheel->signal_scroll().connect(
        [this, pane, w = wheel.get()](double, double dy) {
          if ((w->get_current_event_state() & Gdk::ModifierType::CONTROL_MASK) !=
              Gdk::ModifierType::CONTROL_MASK)
            return false;
          if (dy != 0) ZoomPane(*pane, dy < 0 ? 1 : -1);
          return true;
        },
        false);
    pane->Widget().add_controller(wheel);
    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_enter().connect([this, pane](double, double) { pointer_pane_ = pane; });
    motion->signal_leave().connect([this, pane] {
      if (pointer_pane_ == pane) pointer_pane_ = nullptr;
    });
    pane->Widget().add_controller(motion);
    pane->Widget().add_css_class("pane");

    pane->PageMessage.connect(
        [this, pane](const std::string& json) { ViewPageMessage(*pane, json); });
    pane->SetExternalOpener([this](const std::string& uri) { OpenNewWindowLink(uri); });
    pane->SetBrowserOpener([this](const std::string& uri) { OpenInBrowser(uri); });
  }

  // Our own context menus, Japanese whatever the locale.
  wb1_menu_ = std::make_unique<platform::gtk::PaneContextMenu>(wb1_->View());
  wb2_menu_ = std::make_unique<platform::gtk::PaneContextMenu>(wb2_->View());
  for (auto [pane, menu] :
       {std::pair{wb1_.get(), wb1_menu_.get()}, std::pair{wb2_.get(), wb2_menu_.get()}})
    menu->AddProvider([this, pane](const platform::gtk::PaneMenuContext& c,
                                   std::vector<platform::gtk::PaneMenuItem>& items) {
      using Stock = platform::gtk::PaneMenuItem::Stock;
      const std::string link = c.link_uri;
      for (PaneMenuEntry e : PaneMenuEntries({link, c.selection, c.editable, c.image})) {
        platform::gtk::PaneMenuItem item;
        item.label = PaneMenuLabel(e);
        switch (e) {
          case PaneMenuEntry::Back:
          case PaneMenuEntry::Forward:
          case PaneMenuEntry::Reload: {
            // The window's own commands, as their buttons and keys run them.
            const char* name = e == PaneMenuEntry::Back      ? "back"
                               : e == PaneMenuEntry::Forward ? "forward"
                                                             : "refresh";
            item.run = [this, name] { RunAction(*FindAction(name)); };
            WebKitWebView* view = pane->View();
            item.enabled = e == PaneMenuEntry::Back      ? webkit_web_view_can_go_back(view)
                           : e == PaneMenuEntry::Forward ? webkit_web_view_can_go_forward(view)
                                                         : true;
            item.separator_after = e == PaneMenuEntry::Reload;
            break;
          }
          case PaneMenuEntry::OpenInBrowser:
            item.run = [this, link] { OpenInBrowser(link); };
            break;
          case PaneMenuEntry::CopyLinkUrl:
            item.stock = Stock::CopyLink;
            break;
          case PaneMenuEntry::CopyImage:
            item.stock = Stock::CopyImage;
            break;
          case PaneMenuEntry::Cut:
            item.stock = Stock::Cut;
            break;
          case PaneMenuEntry::Copy:
            item.stock = Stock::Copy;
            break;
          case PaneMenuEntry::Paste:
            item.stock = Stock::Paste;
            break;
          case PaneMenuEntry::SelectAll:
            item.stock = Stock::SelectAll;
            break;
          case PaneMenuEntry::Find:
            item.separator_before = true;
            item.run = [this, pane] {
              pane->Widget().grab_focus();
              OpenFindBar();
            };
            break;
        }
        items.push_back(std::move(item));
      }
    });

  find_bar_ = std::make_unique<FindBar>();
  fixed_.put(*find_bar_, 0, 0);

  // Tab order: ours, over GtkWindow's, which goes by position and loses the way in the panes.
  g_object_set_data(G_OBJECT(gobj()), kViewKey, this);
  auto* widget_class = GTK_WIDGET_GET_CLASS(gobj());
  if (widget_class->focus != &FocusHook) {
    window_focus = widget_class->focus;
    widget_class->focus = &FocusHook;
  }
}

void FormMainView::ShowShortcuts() {
  if (!shortcuts_) {
    // A window of our own: GTK's shortcuts window speaks English whatever the locale and
    // its parts have no names a screen reader could read.
    shortcuts_ = std::make_unique<Gtk::Window>();
    shortcuts_->set_name("shortcuts");
    shortcuts_->set_title("キー操作の一覧");
    shortcuts_->set_transient_for(*this);
    shortcuts_->set_modal(true);
    shortcuts_->set_hide_on_close(true);
    shortcuts_->set_default_size(520, 600);
    shortcuts_->add_css_class("nobaru");
    shortcuts_->add_css_class("shortcuts");
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    column->set_margin(12);
    for (const ShortcutGroup& group : ShortcutGroups()) {
      auto* heading = Gtk::make_managed<Gtk::Label>(group.title);
      heading->set_xalign(0);
      heading->add_css_class("heading");
      column->append(*heading);
      auto* grid = Gtk::make_managed<Gtk::Grid>();
      grid->set_column_spacing(16);
      grid->set_row_spacing(3);
      grid->set_margin_start(8);
      grid->set_margin_bottom(6);
      platform::gtk::SetAccessibleName(*grid, group.title);
      int row = 0;
      for (const ShortcutRow& r : group.rows) {
        auto* keys = Gtk::make_managed<Gtk::Label>(r.keys);
        keys->set_xalign(0);
        keys->add_css_class("keys");
        auto* title = Gtk::make_managed<Gtk::Label>(r.title);
        title->set_xalign(0);
        title->set_wrap(true);
        title->set_hexpand(true);
        grid->attach(*keys, 0, row);
        grid->attach(*title, 1, row);
        ++row;
      }
      column->append(*grid);
    }
    platform::gtk::SetAccessibleName(*column, "キー操作の一覧");
    scroller->set_child(*column);
    shortcuts_->set_child(*scroller);
    // Escape closes it, as it does a dialog.
    auto keys = Gtk::ShortcutController::create();
    keys->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
                                             Gtk::NamedAction::create("window.close")));
    shortcuts_->add_controller(keys);
    platform::gtk::NameToolkitParts(*shortcuts_);
  }
  shortcuts_->present();
}

}  // namespace nobaru::main_window
