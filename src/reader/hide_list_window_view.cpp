/*
 * Builds the GTK window for the hidden-list settings and wires it to a HideListWindow that holds
 * the logic. Column builds each column's widgets from a ColumnLayout, keeps them alive in owned_
 * and records them by name in buttons_, entries_ and lists_; button, entry and list look them up
 * there. The platform adapters wrap those widgets for the HideListWindow. Every click and Enter is
 * posted through the EventGate, and Post keeps only a weak pointer to the form, so a step that
 * falls due after the view is gone does nothing.
 */
#include "reader/hide_list_window_view.h"

namespace nobaru::reader {

struct HideListWindowView::ColumnLayout {
  std::string_view caption, list_name, list_caption, entry_name, add_name, add_caption,
      remove_name, remove_caption;
};

namespace {

// Fields follow ColumnLayout's order: caption, list name and caption, entry name, add name and
// caption, remove name and caption.
constexpr HideListWindowView::ColumnLayout kWordColumn{
    "非表示にする語", "lstWords", "非表示にする語の一覧", "txtWord",
    "cmdAddWord", "語を追加", "cmdRemoveWord", "選んだ語を削除"};
constexpr HideListWindowView::ColumnLayout kNameColumn{
    "非表示にする名前", "lstNames", "非表示にする名前の一覧", "txtName",
    "cmdAddName", "名前を追加", "cmdRemoveName", "選んだ名前を削除"};

int SelectedIndex(Gtk::ListBox& list) {
  const Gtk::ListBoxRow* row = list.get_selected_row();
  // -1 when no row is selected, the value HideListWindow::Remove reports as nothing chosen.
  return row ? row->get_index() : -1;
}

}  // namespace

HideListWindowView::HideListWindowView(platform::EventGate& gate, HideListStore& store)
    : gate_(gate) {
  set_title("非表示の設定");
  set_name("formHideList");
  add_css_class("nobaru");
  // Closing only hides the window, so the view, its form and the form's store connection stay for
  // the next present().
  set_hide_on_close(true);
  set_default_size(560, 380);

  outer_.set_spacing(6);
  outer_.set_margin(8);
  columns_.set_spacing(8);
  columns_.set_homogeneous(true);
  columns_.set_vexpand(true);
  columns_.append(Column(kWordColumn));
  columns_.append(Column(kNameColumn));
  outer_.append(columns_);

  auto help = std::make_unique<Gtk::Label>(
      "語は本文のどこかに含まれていると、名前は投稿者名と同じときに、そのコメントを一行に"
      "たたみます。全角・半角と大文字・小文字は区別しません。");
  help->set_wrap(true);
  help->set_xalign(0);
  help->add_css_class("hint");
  outer_.append(*help);
  // The label is not used again, but it must live as long as the box that shows it, so owned_
  // keeps it.
  owned_.push_back(std::move(help));

  message_.set_name("lblMessage");
  message_.set_wrap(true);
  message_.set_xalign(0);
  platform::gtk::SetAccessibleName(message_, "非表示の設定からのお知らせ");
  outer_.append(message_);

  auto close = std::make_unique<Gtk::Button>("閉じる");
  close->set_name("cmdClose");
  close->signal_clicked().connect([this] { hide(); });
  buttons_row_.set_halign(Gtk::Align::END);
  buttons_row_.append(*close);
  // Recorded by name so that button("cmdClose") finds it like the column buttons.
  buttons_["cmdClose"] = close.get();
  owned_.push_back(std::move(close));
  outer_.append(buttons_row_);
  set_child(outer_);
  platform::gtk::NameToolkitParts(*this);
  // Escape closes it, as it does a dialog.
  auto keys = Gtk::ShortcutController::create();
  keys->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
                                           Gtk::NamedAction::create("window.close")));
  add_controller(keys);

  // list() and entry() need the names recorded by Column, so the adapters are made only after both
  // columns are built.
  words_control_ = std::make_unique<platform::gtk::ListControl>(list("lstWords"));
  names_control_ = std::make_unique<platform::gtk::ListControl>(list("lstNames"));
  word_box_ = std::make_unique<platform::gtk::EntryTextBox>(entry("txtWord"));
  name_box_ = std::make_unique<platform::gtk::EntryTextBox>(entry("txtName"));
  message_control_ = std::make_unique<platform::gtk::LabelControl>(message_);
  // A shared_ptr, so Post can hand weak pointers to queued steps.
  form_ = std::make_shared<HideListWindow>(
      HideListWindowControls{.lstWords = *words_control_,
                             .lstNames = *names_control_,
                             .txtWord = *word_box_,
                             .txtName = *name_box_,
                             .lblMessage = *message_control_},
      store);

  // The button and Enter in the entry post the same step, so both add the typed text.
  button("cmdAddWord").signal_clicked().connect([this] {
    Post([](HideListWindow& f) { f.cmdAddWord_Click(); });
  });
  entry("txtWord").signal_activate().connect([this] {
    Post([](HideListWindow& f) { f.cmdAddWord_Click(); });
  });
  button("cmdAddName").signal_clicked().connect([this] {
    Post([](HideListWindow& f) { f.cmdAddName_Click(); });
  });
  entry("txtName").signal_activate().connect([this] {
    Post([](HideListWindow& f) { f.cmdAddName_Click(); });
  });
  // The row is taken at the click: the list may change before the step runs.
  button("cmdRemoveWord").signal_clicked().connect([this] {
    const int row = SelectedIndex(list("lstWords"));
    Post([row](HideListWindow& f) { f.cmdRemoveWord_Click(row); });
  });
  button("cmdRemoveName").signal_clicked().connect([this] {
    const int row = SelectedIndex(list("lstNames"));
    Post([row](HideListWindow& f) { f.cmdRemoveName_Click(row); });
  });

  // Loaded last, when every control is bound, so the lists and any load problem show at once.
  form_->Form_Load();
  set_focus(entry("txtWord"));
}

HideListWindowView::~HideListWindowView() = default;

void HideListWindowView::Post(std::function<void(HideListWindow&)> step) {
  gate_.Post([form = std::weak_ptr<HideListWindow>(form_), step = std::move(step)] {
    // form_ is released with the view; once no owner is left, lock() fails and the step is
    // dropped.
    if (auto alive = form.lock()) step(*alive);
  });
}

Gtk::Widget& HideListWindowView::Column(const ColumnLayout& column) {
  auto frame = std::make_unique<Gtk::Frame>(std::string(column.caption));
  platform::gtk::SetAccessibleName(*frame, std::string(column.caption));
  auto box = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
  box->set_margin(6);

  auto list_box = std::make_unique<Gtk::ListBox>();
  list_box->set_name(std::string(column.list_name));
  list_box->set_selection_mode(Gtk::SelectionMode::SINGLE);
  platform::gtk::SetAccessibleName(*list_box, std::string(column.list_caption));
  auto scroller = std::make_unique<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller->set_vexpand(true);
  scroller->set_has_frame(true);
  scroller->set_child(*list_box);
  box->append(*scroller);

  auto add_row = std::make_unique<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
  auto text = std::make_unique<Gtk::Entry>();
  text->set_name(std::string(column.entry_name));
  text->set_hexpand(true);
  // Pasting several lines keeps only the first, matching the file's one entry a line.
  text->property_truncate_multiline() = true;
  platform::gtk::SetAccessibleName(*text, std::string(column.caption));
  auto add = std::make_unique<Gtk::Button>(std::string(column.add_caption));
  add->set_name(std::string(column.add_name));
  add_row->append(*text);
  add_row->append(*add);
  box->append(*add_row);

  auto remove = std::make_unique<Gtk::Button>(std::string(column.remove_caption));
  remove->set_name(std::string(column.remove_name));
  remove->set_halign(Gtk::Align::START);
  box->append(*remove);
  frame->set_child(*box);

  // One map holds all the buttons, so the layouts' names must differ across both columns.
  lists_[std::string(column.list_name)] = list_box.get();
  entries_[std::string(column.entry_name)] = text.get();
  buttons_[std::string(column.add_name)] = add.get();
  buttons_[std::string(column.remove_name)] = remove.get();
  // The reference is taken before frame is moved into owned_; moving the pointer does not move the
  // widget.
  Gtk::Widget& top = *frame;
  // owned_ keeps every widget of the column alive as long as the view; the containers only show
  // them.
  owned_.push_back(std::move(list_box));
  owned_.push_back(std::move(scroller));
  owned_.push_back(std::move(text));
  owned_.push_back(std::move(add));
  owned_.push_back(std::move(add_row));
  owned_.push_back(std::move(remove));
  owned_.push_back(std::move(box));
  owned_.push_back(std::move(frame));
  return top;
}

// std::less<> lets a string_view look up without building a string; only names recorded by Column
// or the constructor may be asked for.
Gtk::Button& HideListWindowView::button(std::string_view name) { return *buttons_.find(name)->second; }
Gtk::Entry& HideListWindowView::entry(std::string_view name) { return *entries_.find(name)->second; }
Gtk::ListBox& HideListWindowView::list(std::string_view name) { return *lists_.find(name)->second; }

}  // namespace nobaru::reader
