/*
 * Drives the WebKit find controller of one web view from a search entry and three buttons. Open
 * binds the bar to a view, taking a reference and connecting the controller's count and failure
 * signals with the bar as user data. Disconnect undoes all of that, and Close and the destructor
 * both go through it. Search starts a counted search when the text changes, and ShowCount turns
 * the controller's answers into the status label, its accessible name and the entry's error style.
 */
#include "main_window/find_bar_view.h"

#include <webkit/webkit.h>

#include "main_window/form_main_actions.h"
#include "platform/gtk/gtk_controls.h"

namespace nobaru::main_window {

namespace {
// Every search ignores case and wraps from the last match to the first.
constexpr guint32 kFindOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
}  // namespace

FindBar::FindBar() : Gtk::Box(Gtk::Orientation::HORIZONTAL, 4) {
  set_name("findBar");
  add_css_class("find-bar");
  caption_.set_text("ページ内を検索");
  platform::gtk::SetAccessibleName(entry_, "検索する語");
  entry_.set_name("findEntry");
  entry_.set_size_request(180, -1);
  previous_.set_label("▲");
  previous_.set_tooltip_text("前を検索 (Shift+Enter, Shift+F3)");
  platform::gtk::SetAccessibleName(previous_, "前を検索");
  next_.set_label("▼");
  next_.set_tooltip_text("次を検索 (Enter, F3)");
  platform::gtk::SetAccessibleName(next_, "次を検索");
  close_.set_label("×");
  close_.set_tooltip_text("検索をやめる (Esc)");
  platform::gtk::SetAccessibleName(close_, "検索をやめる");
  status_.set_name("findStatus");
  platform::gtk::SetAccessibleName(status_, "検索の結果");
  status_.set_width_chars(10);
  status_.set_xalign(0);
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&caption_, &entry_, &previous_, &next_,
                                                             &status_, &close_})
    append(*w);
  // Hidden until Open binds it to a view.
  set_visible(false);

  entry_.signal_search_changed().connect(sigc::mem_fun(*this, &FindBar::Search));
  entry_.signal_activate().connect(sigc::mem_fun(*this, &FindBar::Next));
  entry_.signal_stop_search().connect(sigc::mem_fun(*this, &FindBar::Close));
  entry_.signal_next_match().connect(sigc::mem_fun(*this, &FindBar::Next));
  entry_.signal_previous_match().connect(sigc::mem_fun(*this, &FindBar::Previous));
  previous_.signal_clicked().connect(sigc::mem_fun(*this, &FindBar::Previous));
  next_.signal_clicked().connect(sigc::mem_fun(*this, &FindBar::Next));
  close_.signal_clicked().connect(sigc::mem_fun(*this, &FindBar::Close));
  // Shift+Enter goes back, as in a browser; the entry would take it for Enter.
  auto keys = Gtk::EventControllerKey::create();
  // CAPTURE lets this handler see keys before the entry does; returning true stops a key here,
  // false passes it on.
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType state) {
        const bool enter = keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter;
        if (enter && (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK) {
          Previous();
          return true;
        }
        if (keyval == GDK_KEY_Escape) {
          Close();
          return true;
        }
        return false;
      },
      false);
  add_controller(keys);
}

FindBar::~FindBar() { Disconnect(); }

void FindBar::Disconnect() {
  if (!view_) return;
  WebKitFindController* finder = webkit_web_view_get_find_controller(view_);
  // Removes every handler that has this bar as its data, so no count arrives for a bar that is
  // gone or bound to another view.
  g_signal_handlers_disconnect_by_data(finder, this);
  // Clears the highlighted matches in the view before the reference is dropped.
  webkit_find_controller_search_finish(finder);
  g_object_unref(view_);
  view_ = nullptr;
}

void FindBar::Open(WebKitWebView* view) {
  // Reopening on the same view keeps the search and only refocuses; a new view drops the old
  // binding first.
  if (view != view_) {
    Disconnect();
    view_ = WEBKIT_WEB_VIEW(g_object_ref(view));
    WebKitFindController* finder = webkit_web_view_get_find_controller(view_);
    g_signal_connect(finder, "counted-matches", G_CALLBACK(&FindBar::OnCounted), this);
    g_signal_connect(finder, "failed-to-find-text", G_CALLBACK(&FindBar::OnFailed), this);
    // Clearing the searched text makes Search run for the new view even when the entry still holds
    // the same words.
    searched_.clear();
    Search();
  }
  set_visible(true);
  entry_.grab_focus();
  entry_.select_region(0, -1);
}

void FindBar::Close() {
  WebKitWebView* view = view_;
  // Disconnect drops the bar's reference; this extra one keeps the view alive until the focus is
  // back on it.
  if (view) g_object_ref(view);
  Disconnect();
  ShowCount(std::nullopt);
  set_visible(false);
  if (view) {
    gtk_widget_grab_focus(GTK_WIDGET(view));
    g_object_unref(view);
  }
}

void FindBar::Search() {
  if (!view_) return;
  const std::string text = entry_.get_text().raw();
  // Unchanged text starts no new search; Next and Previous use the same comparison to spot an
  // edited entry.
  if (text == searched_) return;
  searched_ = text;
  WebKitFindController* finder = webkit_web_view_get_find_controller(view_);
  if (text.empty()) {
    webkit_find_controller_search_finish(finder);
    ShowCount(std::nullopt);
    return;
  }
  // The count comes back through counted-matches and a miss through failed-to-find-text; G_MAXUINT
  // sets no cap on the matches.
  webkit_find_controller_count_matches(finder, text.c_str(), kFindOptions, G_MAXUINT);
  webkit_find_controller_search(finder, text.c_str(), kFindOptions, G_MAXUINT);
}

void FindBar::Next() {
  if (!view_) return;
  // Text edited since the last search is searched afresh from the start instead of stepped
  // through.
  if (entry_.get_text().raw() != searched_) return Search();
  if (!searched_.empty()) webkit_find_controller_search_next(webkit_web_view_get_find_controller(view_));
}

void FindBar::Previous() {
  if (!view_) return;
  if (entry_.get_text().raw() != searched_) return Search();
  if (!searched_.empty())
    webkit_find_controller_search_previous(webkit_web_view_get_find_controller(view_));
}

void FindBar::ShowCount(std::optional<unsigned> matches) {
  status_.set_text(FindStatusText(matches));
  // Empty before a search: a screen reader still hears what the label is for.
  platform::gtk::SetAccessibleName(status_, "検索の結果" + (matches ? "：" + FindStatusText(matches)
                                                                : std::string()));
  // Only a count of zero gives the entry the error style; no count (nullopt) or any match removes
  // it.
  if (matches && *matches == 0)
    entry_.add_css_class("error");
  else
    entry_.remove_css_class("error");
}

// Static handlers for the GObject signals: self is the bar passed to g_signal_connect in Open.
void FindBar::OnCounted(WebKitFindController*, unsigned count, gpointer self) {
  static_cast<FindBar*>(self)->ShowCount(count);
}

void FindBar::OnFailed(WebKitFindController*, gpointer self) {
  static_cast<FindBar*>(self)->ShowCount(0u);
}

}  // namespace nobaru::main_window
