/*
 * Builds the watched-thread window around a Commands set of callbacks that supply the rows, open,
 * remove and go to the next unread thread. Each callback is checked before it is called, so any of
 * them may be empty. Refresh pulls fresh rows and rebuilds the list, and rows_ keeps them in list
 * order so Selected can turn a row's index back into a WatchRow. The buttons are made from a table
 * and found again by name, and keyboard shortcuts reach the same actions.
 */
#include "main_window/watch_list_window_view.h"

#include "platform/gtk/gtk_controls.h"

namespace nobaru::main_window {

namespace {

struct ButtonLayout {
  const char* name;
  const char* caption;
};
// button() looks these up by name, so each name must be unique and match the lookups below, or the
// lookups throw out_of_range.
constexpr ButtonLayout kButtonsRow[] = {
    {"cmdOpen", "開く"},
    {"cmdNextUnread", "次の未読"},
    {"cmdRemove", "お気に入りから外す"},
    {"cmdClose", "閉じる"},
};

// An empty style adds no class, and chars 0 leaves the natural width.
Gtk::Label* Cell(Gtk::Box& row, const std::string& text, const char* style, int chars) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  if (chars > 0) label->set_width_chars(chars);
  if (*style) label->add_css_class(style);
  row.append(*label);
  return label;
}

}  // namespace

WatchListWindowView::WatchListWindowView(Commands commands) : commands_(std::move(commands)) {
  set_title("お気に入りのスレッド");
  set_name("formWatchList");
  add_css_class("nobaru");
  set_hide_on_close(true);
  set_default_size(620, 360);

  outer_.set_spacing(6);
  outer_.set_margin(8);
  list_.set_name("lstWatched");
  list_.set_selection_mode(Gtk::SelectionMode::SINGLE);
  // Enter and a double click open, as in a file list; one click only selects.
  list_.set_activate_on_single_click(false);
  platform::gtk::SetAccessibleName(list_, "お気に入りのスレッドの一覧");
  // The activated row is ignored; OpenSelected opens the selected row.
  list_.signal_row_activated().connect([this](Gtk::ListBoxRow*) { OpenSelected(); });
  scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller_.set_vexpand(true);
  scroller_.set_has_frame(true);
  scroller_.set_child(list_);
  outer_.append(scroller_);

  message_.set_name("lblMessage");
  message_.set_wrap(true);
  message_.set_xalign(0);
  message_.add_css_class("hint");
  platform::gtk::SetAccessibleName(message_, "お気に入りのスレッドについてのお知らせ");
  outer_.append(message_);

  buttons_row_.set_spacing(6);
  buttons_row_.set_halign(Gtk::Align::END);
  for (const ButtonLayout& b : kButtonsRow) {
    // The buttons are held in buttons_ by unique_ptr rather than managed, so this window owns
    // them.
    auto button = std::make_unique<Gtk::Button>(b.caption);
    button->set_name(b.name);
    buttons_row_.append(*button);
    buttons_.push_back(std::move(button));
  }
  outer_.append(buttons_row_);
  set_child(outer_);

  button("cmdOpen").signal_clicked().connect([this] { OpenSelected(); });
  button("cmdNextUnread").signal_clicked().connect([this] {
    if (commands_.next_unread) commands_.next_unread();
  });
  button("cmdRemove").signal_clicked().connect([this] { RemoveSelected(); });
  button("cmdClose").signal_clicked().connect([this] { hide(); });
  button("cmdNextUnread").set_tooltip_text("新着のある次のスレッドを開く (Ctrl+J)");
  button("cmdRemove").set_tooltip_text("選んだスレッドをお気に入りから外す (Delete)");

  // Escape closes it, as it does a dialog; Delete takes the selected thread off.
  auto keys = Gtk::ShortcutController::create();
  // window.close only hides the window, because hide_on_close is set.
  keys->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
                                           Gtk::NamedAction::create("window.close")));
  keys->add_shortcut(Gtk::Shortcut::create(
      Gtk::KeyvalTrigger::create(GDK_KEY_Delete),
      Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
        RemoveSelected();
        return true;
      })));
  keys->add_shortcut(Gtk::Shortcut::create(
      Gtk::KeyvalTrigger::create(GDK_KEY_j, Gdk::ModifierType::CONTROL_MASK),
      Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
        if (commands_.next_unread) commands_.next_unread();
        return true;
      })));
  add_controller(keys);
  // Fills the list once at construction; it changes later only when Refresh is called again.
  Refresh();
}

WatchListWindowView::~WatchListWindowView() = default;

// A linear search by widget name; an unknown name throws out_of_range.
Gtk::Button& WatchListWindowView::button(std::string_view name) {
  for (auto& b : buttons_)
    if (b->get_name().raw() == name) return *b;
  throw std::out_of_range(std::string(name));
}

void WatchListWindowView::Refresh() {
  // The selected key is read before rows_ is replaced, since Selected indexes the old rows_. The
  // new list then selects the row with the same key, wherever it has moved.
  const WatchRow* selected = Selected();
  const std::optional<board::ThreadKey> keep =
      selected ? std::optional<board::ThreadKey>(selected->key) : std::nullopt;
  rows_ = commands_.rows ? commands_.rows() : std::vector<WatchRow>{};
  while (Gtk::Widget* child = list_.get_first_child()) list_.remove(*child);
  for (const WatchRow& r : rows_) {
    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    auto* cells = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    cells->set_margin(4);
    Cell(*cells, r.room, "", 8);
    // The title takes the watch-news style too when the thread has news.
    Gtk::Label* title = Cell(*cells, r.title, r.news.empty() ? "" : "watch-news", 0);
    title->set_hexpand(true);
    title->set_ellipsize(Pango::EllipsizeMode::END);
    Cell(*cells, r.news, "watch-news", 5);
    Cell(*cells, r.replies, "watch-reply", 6);
    Cell(*cells, r.last_new, "hint", 11);
    row->set_child(*cells);
    row->set_tooltip_text(r.Spoken());
    platform::gtk::SetAccessibleName(*row, r.Spoken());
    list_.append(*row);
    if (keep && r.key == *keep) list_.select_row(*row);
  }
  // An empty list, news, or no news chooses the hint, and the buttons follow the same cases.
  const bool any_news = NextUnread(rows_).has_value();
  message_.set_text(rows_.empty() ? "お気に入りはまだありません。スレッドを開いて Ctrl+D、"
                                    "または一覧のリンクを右クリックして追加できます。"
                    : any_news ? "新着のあるスレッドが上に並びます。Enter で最初の未読から開きます。"
                               : "お気に入りのスレッドに新着はありません。");
  button("cmdOpen").set_sensitive(!rows_.empty());
  button("cmdRemove").set_sensitive(!rows_.empty());
  button("cmdNextUnread").set_sensitive(any_news);
  // When the kept thread is gone or none was selected, the first row is selected.
  if (!list_.get_selected_row() && !rows_.empty())
    list_.select_row(*list_.get_row_at_index(0));
}

const WatchRow* WatchListWindowView::Selected() const {
  const Gtk::ListBoxRow* row = list_.get_selected_row();
  if (!row) return nullptr;
  const int index = row->get_index();
  // Valid only because Refresh appends rows in rows_ order.
  return index >= 0 && index < static_cast<int>(rows_.size()) ? &rows_[index] : nullptr;
}

// Passes 0 rather than the row's open_at, leaving the starting comment to the open callback.
void WatchListWindowView::OpenSelected() {
  // The reader layer opens it at its first unread comment, as any thread it had read.
  if (const WatchRow* row = Selected(); row && commands_.open) commands_.open(row->key, 0);
}

// The list is not rebuilt here; it changes only when Refresh runs again.
void WatchListWindowView::RemoveSelected() {
  if (const WatchRow* row = Selected(); row && commands_.remove) commands_.remove(row->key);
}

}  // namespace nobaru::main_window
