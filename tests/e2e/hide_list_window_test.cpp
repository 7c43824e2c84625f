// "非表示の設定" on a real display: the list file's entries in the window, adding and
// removing through its buttons, and names for assistive technology.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/cp932.h"
#include "core/text_file.h"
#include "platform/event_gate.h"
#include "platform/gtk/nested_wait.h"
#include "reader/hide_list_window_view.h"

namespace nobaru::e2e {
namespace {

using namespace std::chrono_literals;
using platform::gtk::WaitUntil;
using reader::HideListStore;
using reader::HideListWindowView;

// Emitting "clicked" directly runs the button's handlers without any pointer input.
void Click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// Rows are counted by asking for each index until none comes back, so an empty list gives 0.
int Rows(Gtk::ListBox& list) {
  int n = 0;
  while (list.get_row_at_index(n)) ++n;
  return n;
}

class HideListWindowE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    gchar* made = g_dir_make_tmp("nobaru-hidden-XXXXXX", nullptr);
    ASSERT_NE(made, nullptr);
    dir_ = std::string(made) + "/";
    g_free(made);
    // Each test gets its own empty folder, and the list file lives inside it.
    path_ = dir_ + reader::kHideListFileName;
  }
  void TearDown() override {
    // The view goes first because it holds a reference to store_.
    view_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  void Open() {
    // The store is loaded before the view is built on it, so the first display already shows the
    // file's entries.
    store_ = std::make_unique<HideListStore>(path_);
    store_->Load();
    view_ = std::make_unique<HideListWindowView>(platform::ProgramGate(), *store_);
    view_->present();
    // Mapped with a width means the window was really laid out on the display.
    ASSERT_TRUE(WaitUntil([&] { return view_->get_mapped() && view_->get_width() > 0; }, 10s));
  }
  // store_ is declared before view_, so on destruction the view also goes before the store it
  // refers to.
  std::string dir_, path_;
  std::unique_ptr<HideListStore> store_;
  std::unique_ptr<HideListWindowView> view_;
};

TEST_F(HideListWindowE2e, ShowsAddsAndRemovesEntries) {
  // One word line and one name line, in CP932 with CRLF, should give one row in each list.
  std::ofstream(path_, std::ios::binary) << Utf8ToCp932("word:スパム\r\nname:荒らし\r\n");
  Open();
  EXPECT_EQ(view_->get_title(), "非表示の設定");
  EXPECT_EQ(Rows(view_->list("lstWords")), 1);
  EXPECT_EQ(Rows(view_->list("lstNames")), 1);

  const std::pair<GtkWidget*, const char*> names[] = {
      {GTK_WIDGET(view_->entry("txtWord").gobj()), "非表示にする語"},
      {GTK_WIDGET(view_->entry("txtName").gobj()), "非表示にする名前"},
      {GTK_WIDGET(view_->list("lstWords").gobj()), "非表示にする語の一覧"},
      {GTK_WIDGET(view_->list("lstNames").gobj()), "非表示にする名前の一覧"},
      {GTK_WIDGET(view_->message().gobj()), "非表示の設定からのお知らせ"}};
  for (const auto& [widget, name] : names) {
    // The check returns null on a match; otherwise it returns a message that must be freed with
    // g_free.
    char* problem =
        gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, name);
    EXPECT_EQ(problem, nullptr) << name << ": " << (problem ? problem : "");
    g_free(problem);
  }
  for (const char* b : {"cmdAddWord", "cmdRemoveWord", "cmdAddName", "cmdRemoveName", "cmdClose"})
    EXPECT_FALSE(view_->button(b).get_label().empty()) << b;

  int changes = 0;
  // Adding one word must notify listeners exactly once.
  store_->signal_changed().connect([&] { ++changes; });
  view_->entry("txtWord").set_text("宣伝");
  Click(view_->button("cmdAddWord"));
  ASSERT_TRUE(WaitUntil([&] { return Rows(view_->list("lstWords")) == 2; }, 10s));
  EXPECT_EQ(view_->entry("txtWord").get_text(), "");
  EXPECT_EQ(changes, 1);

  // Remove acts on the selected row, so the only name is selected first.
  view_->list("lstNames").select_row(*view_->list("lstNames").get_row_at_index(0));
  Click(view_->button("cmdRemoveName"));
  ASSERT_TRUE(WaitUntil([&] { return Rows(view_->list("lstNames")) == 0; }, 10s));
  // The file is rewritten in CP932 with CRLF: the name is gone and the new word follows the old
  // one.
  EXPECT_EQ(ReadFileBytes(path_), Utf8ToCp932("word:スパム\r\nword:宣伝\r\n"));

  // Closing hides the window; the list stays the program's.
  Click(view_->button("cmdClose"));
  ASSERT_TRUE(WaitUntil([&] { return !view_->get_visible(); }, 10s));
  // Hiding keeps the store's contents: both words are still there.
  EXPECT_EQ(store_->list().words.size(), 2u);
  view_->present();
  ASSERT_TRUE(WaitUntil([&] { return view_->get_visible(); }, 10s));
  // The window's built-in close action must also leave it only hidden.
  gtk_widget_activate_action(GTK_WIDGET(view_->gobj()), "window.close", nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !view_->get_visible(); }, 10s));
}

}  // namespace
}  // namespace nobaru::e2e
