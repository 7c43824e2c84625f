/*
 * Builds the log search window and sends each search to the page archive. Any edit to the query,
 * room, name or date fields calls Ask, which turns the fields into a CommentQuery and passes it to
 * Search. The answer reaches Show, which replaces hits_ and appends one row per hit in the same
 * order, so a row's index picks its hit. The lower row shows the archive's size each time the
 * window is shown and drops pages older than a date.
 */
#include "main_window/log_search_window_view.h"

#include <cstdio>

#include "core/room_table.h"
#include "main_window/saved_pages.h"
#include "platform/gtk/gtk_controls.h"
#include "store/search_terms.h"

namespace nobaru::main_window {

namespace {

Gtk::Label* Caption(Gtk::Box& row, const char* text, Gtk::Widget& for_widget) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_mnemonic_widget(for_widget);
  row.append(*label);
  return label;
}

}  // namespace

LogSearchWindowView::LogSearchWindowView(store::PageArchive& archive, Open open)
    : archive_(archive), open_(std::move(open)) {
  set_title("ログ検索");
  set_name("formLogSearch");
  add_css_class("nobaru");
  set_hide_on_close(true);
  set_default_size(760, 560);

  outer_.set_spacing(6);
  outer_.set_margin(8);

  query_.set_name("txtLogQuery");
  // A search entry is no Gtk::Entry in GTK 4: its placeholder is a property of its own.
  query_.set_property("placeholder-text",
                      Glib::ustring("読んだコメントを探す（\"…\" で語句をそのまま）"));
  platform::gtk::SetAccessibleName(query_, "ログ検索の語");
  // Each change reruns the whole search; GTK emits search-changed after a short pause in typing
  // rather than on every key.
  query_.signal_search_changed().connect([this] { Ask(); });
  // Enter selects the first row and moves focus to it. Opening then goes through row activation
  // below, since selecting a row does not emit row-activated.
  query_.signal_activate().connect([this] {
    // Enter in the box opens the first hit, as in a launcher.
    if (Gtk::ListBoxRow* first = results_.get_row_at_index(0)) {
      results_.select_row(*first);
      first->grab_focus();
    }
  });
  outer_.append(query_);

  filters_.set_spacing(6);
  // Entry 0 is the catch-all, so list entry i stands for RoomTable[i - 1]; Ask relies on this
  // offset.
  std::vector<Glib::ustring> rooms{"すべての部屋"};
  for (const Room& r : RoomTable) rooms.emplace_back(std::string(r.RoomCaption));
  room_.set_model(Gtk::StringList::create(rooms));
  room_.set_name("cboLogRoom");
  platform::gtk::SetAccessibleName(room_, "部屋で絞り込む");
  room_.property_selected().signal_changed().connect([this] { Ask(); });
  filters_.append(room_);
  name_.set_name("txtLogName");
  name_.set_placeholder_text("名前");
  name_.set_width_chars(12);
  platform::gtk::SetAccessibleName(name_, "名前で絞り込む");
  from_.set_name("txtLogFrom");
  from_.set_placeholder_text("2026/01/01");
  from_.set_width_chars(11);
  platform::gtk::SetAccessibleName(from_, "この日から");
  to_.set_name("txtLogTo");
  to_.set_placeholder_text("2026/12/31");
  to_.set_width_chars(11);
  platform::gtk::SetAccessibleName(to_, "この日まで");
  Caption(filters_, "名前", name_);
  filters_.append(name_);
  Caption(filters_, "日付", from_);
  filters_.append(from_);
  filters_.append(*Gtk::make_managed<Gtk::Label>("〜"));
  filters_.append(to_);
  // Every keystroke in these entries reruns Ask, so a date still being typed shows the date
  // message until it parses.
  for (Gtk::Entry* e : {&name_, &from_, &to_}) e->signal_changed().connect([this] { Ask(); });
  outer_.append(filters_);

  results_.set_name("lstLogHits");
  results_.set_selection_mode(Gtk::SelectionMode::SINGLE);
  results_.set_activate_on_single_click(false);
  platform::gtk::SetAccessibleName(results_, "見つかったコメント");
  // The index maps into hits_ only because Show appends exactly one row per hit, in order.
  results_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    const int i = row ? row->get_index() : -1;
    if (i >= 0 && static_cast<std::size_t>(i) < hits_.size())
      open_(hits_[static_cast<std::size_t>(i)].key, hits_[static_cast<std::size_t>(i)].no);
  });
  scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller_.set_vexpand(true);
  scroller_.set_has_frame(true);
  scroller_.set_child(results_);
  outer_.append(scroller_);

  status_.set_name("lblLogStatus");
  status_.set_xalign(0);
  status_.set_wrap(true);
  platform::gtk::SetAccessibleName(status_, "ログ検索の結果");
  outer_.append(status_);

  store_row_.set_spacing(6);
  size_.set_name("lblStoreSize");
  size_.set_xalign(0);
  size_.set_hexpand(true);
  size_.set_wrap(true);
  platform::gtk::SetAccessibleName(size_, "保存したページの大きさ");
  store_row_.append(size_);
  drop_before_.set_name("txtDropBefore");
  drop_before_.set_placeholder_text("2026/01/01");
  drop_before_.set_width_chars(11);
  platform::gtk::SetAccessibleName(drop_before_, "この日より前に保存したページを削除する日付");
  store_row_.append(drop_before_);
  drop_.set_name("cmdDropBefore");
  platform::gtk::SetAccessibleName(drop_, "この日より前に保存したページを削除");
  drop_.signal_clicked().connect([this] { Drop(); });
  drop_before_.signal_activate().connect([this] { Drop(); });
  store_row_.append(drop_);
  outer_.append(store_row_);

  set_child(outer_);
  // Closing only hides the window, so the size is measured again on each show rather than once.
  signal_show().connect([this] { Measure(); });
  status_.set_text("語を入れると、読んだページのコメントから探します");
}

void LogSearchWindowView::FocusQuery() { query_.grab_focus(); }

// Example: room entry 3 gives RoomTable[2].RoomKey; "2026/1/5" in both fields bounds the search
// from 20260105000000 to 20260105235959.
void LogSearchWindowView::Ask() {
  store::CommentQuery q;
  q.text = query_.get_text();
  if (const guint row = room_.get_selected(); row > 0 && row <= RoomTable.size())
    q.room = std::string(RoomTable[row - 1].RoomKey);
  q.name = name_.get_text();
  std::string bad;
  if (!from_.get_text().empty()) {
    if (const auto from = DateBound(from_.get_text(), false)) q.from = *from;
    else bad = "日付は 2026/12/01 の形で入れてください";
  }
  if (!to_.get_text().empty()) {
    if (const auto to = DateBound(to_.get_text(), true)) q.to = *to;
    else bad = "日付は 2026/12/01 の形で入れてください";
  }
  // A bad date stops here, so the rows of the last answer stay shown.
  if (!bad.empty()) {
    status_.set_text(bad);
    return;
  }
  // Without terms or a name nothing is searched: a room or date alone only clears the list, along
  // with hits_.
  if (store::SearchTerms(q.text).empty() && q.name.empty()) {
    hits_.clear();
    while (Gtk::Widget* row = results_.get_first_child()) results_.remove(*row);
    status_.set_text("語を入れると、読んだページのコメントから探します");
    return;
  }
  archive_.Search(q, [this](const store::SearchAnswer& answer) { Show(answer); });
}

// Counts every answer, failed ones too. hits_ is replaced before the problem check, so a failed
// search leaves the list empty.
void LogSearchWindowView::Show(const store::SearchAnswer& answer) {
  ++answers_;
  while (Gtk::Widget* row = results_.get_first_child()) results_.remove(*row);
  hits_ = answer.hits;
  if (!answer.problem.empty()) {
    status_.set_text(answer.problem);
    return;
  }
  for (const store::CommentHit& hit : hits_) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    box->set_spacing(2);
    box->set_margin(4);
    auto* heading = Gtk::make_managed<Gtk::Label>(HitHeading(hit));
    heading->set_xalign(0);
    heading->add_css_class("dim-label");
    heading->set_ellipsize(Pango::EllipsizeMode::END);
    auto* text = Gtk::make_managed<Gtk::Label>();
    // Marks follow the query that produced this answer, not the entry's current text.
    text->set_markup(HitMarkup(hit, answer.query.text));
    text->set_xalign(0);
    text->set_wrap(true);
    text->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    box->append(*heading);
    box->append(*text);
    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    row->set_child(*box);
    // get_text drops the markup, so the name reads heading, then comment.
    platform::gtk::SetAccessibleName(*row, HitHeading(hit) + "　" + text->get_text());
    results_.append(*row);
  }
  char ms[32];
  std::snprintf(ms, sizeof ms, "%.0f", answer.ms);
  // Example: 200 hits with more set read "200 件以上".
  if (hits_.empty())
    status_.set_text("見つかりませんでした");
  else
    status_.set_text(std::to_string(hits_.size()) + (answer.more ? " 件以上" : " 件") +
                     "（新しい順・Enter でそのコメントを開きます）　" + ms + " ms");
}

void LogSearchWindowView::Measure() {
  archive_.Measure([this](const store::ArchiveSize& size) { size_.set_text(ArchiveSizeText(size)); });
}

// DateStart gives the typed day's local midnight in epoch seconds; text that does not parse only
// changes the size line.
void LogSearchWindowView::Drop() {
  const std::optional<std::int64_t> before = DateStart(drop_before_.get_text());
  if (!before) {
    size_.set_text("削除する日付を 2026/12/01 の形で入れてください");
    return;
  }
  // On success the line shows what was dropped and the new size, and Ask reruns the current
  // search.
  archive_.DropBefore(*before, [this](const store::DropAnswer& answer) {
    if (!answer.problem.empty()) {
      size_.set_text(answer.problem);
      return;
    }
    size_.set_text("ページ " + std::to_string(answer.pages) + " 件・コメント " +
                   std::to_string(answer.comments) + " 件を削除しました。" +
                   ArchiveSizeText(answer.size));
    Ask();
  });
}

}  // namespace nobaru::main_window
