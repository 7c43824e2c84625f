// The settings dialog on a real display: its layout and keyboard order, and, inside the
// real application, a save that the main window sees at once.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "client_process.h"
#include "core/cp932.h"
#include "core/text_file.h"
#include "platform/event_gate.h"
#include "platform/gtk/nested_wait.h"
#include "settings_dialog/form_settei_view.h"
#include "tests/support/board_process.h"

// From gdk/x11/gdkx.h, whose Xlib macros break the test headers.
extern "C" unsigned long gdk_x11_surface_get_xid(GdkSurface* surface);

namespace nobaru::e2e {
namespace {

using namespace std::chrono_literals;
using platform::gtk::WaitUntil;
using settings_dialog::FormSetteiView;

const std::string kStored =
    "山田\r\nhimitsu\r\nyamada@example.jp\r\n\r\n2001/12/24 21:05:33\r\n"
    " 1 \r\n 0 \r\n 1 \r\n 1 \r\n0\r\n 1 \r\n";

std::string MakeTempDir(const char* pattern) {
  gchar* made = g_dir_make_tmp(pattern, nullptr);
  EXPECT_NE(made, nullptr);
  std::string dir = std::string(made) + "/";
  g_free(made);
  return dir;
}

void PutIni(const std::string& dir, const std::string& utf8) {
  std::ofstream(dir + "nobaru.ini", std::ios::binary) << Utf8ToCp932(utf8);
}

void Click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// The program's name of the control that holds the focus (an entry's inner text widget
// counts as the entry).
std::string FocusName(Gtk::Window& window) {
  for (Gtk::Widget* w = window.get_focus(); w; w = w->get_parent()) {
    const std::string name = w->get_name();
    if (name.rfind("txt", 0) == 0 || name.rfind("chk", 0) == 0 || name.rfind("cmd", 0) == 0 ||
        name == "Command1")
      return name;
  }
  return "(none)";
}

class SettingsDialog : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDir("nobaru-settei-XXXXXX"); }
  void TearDown() override {
    view_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  void Open() {
    view_ = std::make_unique<FormSetteiView>(platform::ProgramGate(), dir_);
    view_->present();
    ASSERT_TRUE(WaitUntil([&] { return view_->get_mapped() && view_->get_width() > 0; }, 10s));
  }
  std::string dir_;
  std::unique_ptr<FormSetteiView> view_;
};

TEST_F(SettingsDialog, LaysOutEveryControlInItsRectangleWithNamesAndTheTabOrder) {
  PutIni(dir_, kStored);
  Open();
  EXPECT_EQ(view_->get_title(), "設定");
  EXPECT_EQ(view_->get_transient_for(), nullptr);
  EXPECT_FALSE(view_->get_modal());
  EXPECT_EQ(view_->get_default_widget(), nullptr);  // Enter does nothing special
  EXPECT_EQ(view_->entry("txtName").get_text(), "山田");
  EXPECT_EQ(view_->entry("txtPWD").get_visibility(), true);  // shown in clear
  // A paste of several lines keeps the first, so no value can break the file's lines.
  Gtk::Entry& mail = view_->entry("txtMail");
  mail.set_text("");
  gdk_clipboard_set_text(mail.get_clipboard()->gobj(), "first@example.jp\r\nsecond");
  g_signal_emit_by_name(gtk_editable_get_delegate(GTK_EDITABLE(mail.gobj())), "paste-clipboard");
  EXPECT_TRUE(WaitUntil([&] { return !mail.get_text().empty(); }, 10s));
  EXPECT_EQ(std::string(mail.get_text()), "first@example.jp");
  const bool ticked[] = {true, false, true, true, false, true};
  for (std::size_t i = 0; i < kRoomCount; ++i)
    EXPECT_EQ(view_->check(i).get_active(), ticked[i]) << RoomTable[i].SettingsCheckBox;

  // The window has its design size (480 x 384 pixels at 15 twips each).
  EXPECT_EQ(view_->get_width(), 480);
  EXPECT_EQ(view_->get_height(), 384);
  // Every control keeps its rectangle: no caption made it grow.
  std::vector<Gtk::Widget*> controls{&view_->button("cmdSetteiClose"), &view_->button("Command1"),
                                     &view_->frame("Frame1"), &view_->frame("Frame2")};
  for (const char* name : {"txtName", "txtPWD", "txtMail", "txtURL"})
    controls.push_back(&view_->entry(name));
  for (const char* name : {"Label8", "Label9", "Label10", "Label11", "Label1", "Label2"})
    controls.push_back(&view_->label(name));
  for (std::size_t i = 0; i < kRoomCount; ++i) controls.push_back(&view_->check(i));
  // and everything lies inside the window.
  for (Gtk::Widget* w : controls) {
    int width = 0, height = 0;
    w->get_size_request(width, height);
    graphene_rect_t bounds;
    ASSERT_TRUE(gtk_widget_compute_bounds(w->gobj(), GTK_WIDGET(view_->gobj()), &bounds));
    EXPECT_EQ(bounds.size.width, width) << w->get_name();
    EXPECT_LE(bounds.size.height, height) << w->get_name();
    EXPECT_LE(bounds.origin.x + bounds.size.width, view_->get_width()) << w->get_name();
    EXPECT_LE(bounds.origin.y + bounds.size.height, view_->get_height()) << w->get_name();
  }

  // Boxes without a caption of their own carry their label's text for assistive technology.
  const std::pair<const char*, const char*> names[] = {
      {"txtName", "名前"}, {"txtPWD", "削除PWD"}, {"txtMail", "メールアドレス"}, {"txtURL", "URL"}};
  for (const auto& [entry, name] : names) {
    char* problem = gtk_test_accessible_check_property(GTK_ACCESSIBLE(view_->entry(entry).gobj()),
                                                       GTK_ACCESSIBLE_PROPERTY_LABEL, name);
    EXPECT_EQ(problem, nullptr) << entry << ": " << (problem ? problem : "");
    g_free(problem);
  }

  // The focus starts on 保存して閉じる; Tab goes through the Part's order and round again.
  EXPECT_EQ(FocusName(*view_), "cmdSetteiClose");
  const std::vector<std::string> order{"Command1", "txtName",   "txtPWD",    "txtMail",
                                       "txtURL",   "chkPelo",   "chkOruki",  "chkZabe",
                                       "chkKune",  "chkTabeno", "chkRimaso", "cmdSetteiClose"};
  for (const std::string& expected : order) {
    if (!view_->child_focus(Gtk::DirectionType::TAB_FORWARD))
      view_->child_focus(Gtk::DirectionType::TAB_FORWARD);  // wrapped round
    EXPECT_EQ(FocusName(*view_), expected);
  }
}

// Real clicks and keys: a field that holds its fallback text is selected as it takes the
// focus, so what the user types replaces it; a value of the user's is not.
TEST_F(SettingsDialog, TypingIntoAFallbackTextReplacesIt) {
  Open();  // no nobaru.ini yet: the fields hold the fallback texts
  ASSERT_EQ(view_->entry("txtName").get_text(), "変更してください");
  const std::vector<std::string> env = Environment({});
  const std::string xid = std::to_string(gdk_x11_surface_get_xid(view_->get_surface()->gobj()));
  ASSERT_EQ(RunBeside({"xdotool", "windowfocus", "--sync", xid}, env), 0);
  auto click = [&](Gtk::Entry& entry) {
    double x = 0, y = 0;
    entry.translate_coordinates(*view_, entry.get_width() / 2.0, entry.get_height() / 2.0, x, y);
    ASSERT_EQ(RunBeside({"xdotool", "mousemove", "--window", xid, std::to_string(int(x)),
                        std::to_string(int(y)), "click", "1"},
                       env),
              0);
  };
  auto type = [&](const std::string& text) {
    ASSERT_EQ(RunBeside({"xdotool", "type", "--delay", "30", text}, env), 0);
  };
  auto holds = [&](const char* name) {
    return WaitUntil([&] { return FocusName(*view_) == name; }, 5s);
  };

  click(view_->entry("txtName"));
  ASSERT_TRUE(holds("txtName"));
  type("taro");
  EXPECT_TRUE(WaitUntil([&] { return view_->entry("txtName").get_text() == "taro"; }, 5s))
      << view_->entry("txtName").get_text();
  // Tab into the next field: its fallback goes the same way.
  ASSERT_EQ(RunBeside({"xdotool", "key", "Tab"}, env), 0);
  ASSERT_TRUE(holds("txtPWD"));
  type("pw");
  EXPECT_TRUE(WaitUntil([&] { return view_->entry("txtPWD").get_text() == "pw"; }, 5s))
      << view_->entry("txtPWD").get_text();
  // A text of the user's own is no placeholder: a click puts the cursor in it.
  view_->entry("txtMail").set_text("a@example.jp");
  click(view_->entry("txtMail"));
  ASSERT_TRUE(holds("txtMail"));
  type("x");
  EXPECT_TRUE(WaitUntil([&] { return view_->entry("txtMail").get_text().size() == 13; }, 5s))
      << view_->entry("txtMail").get_text();
  EXPECT_NE(view_->entry("txtMail").get_text().find("example"), std::string::npos);
}

TEST_F(SettingsDialog, TheCloseBoxClosesWithoutSaving) {
  PutIni(dir_, kStored);
  const std::string before = ReadFileBytes(dir_ + "nobaru.ini");
  Open();
  view_->entry("txtName").set_text("保存しない名前");
  view_->close();
  EXPECT_TRUE(WaitUntil([&] { return !view_->get_visible(); }, 10s));
  EXPECT_EQ(ReadFileBytes(dir_ + "nobaru.ini"), before);
}

TEST_F(SettingsDialog, AFailedSaveIsSaidAndTheDialogStaysWithWhatWasTyped) {
  std::filesystem::create_directory(dir_ + "nobaru.ini");  // there, but unreadable as settings
  Open();
  EXPECT_NE(view_->label("lblMessage").get_text().find("読めませんでした"), std::string::npos);
  view_->entry("txtName").set_text("打った名前");
  Click(view_->button("cmdSetteiClose"));
  EXPECT_TRUE(view_->get_visible());
  EXPECT_EQ(view_->entry("txtName").get_text(), "打った名前");
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "nobaru.ini"));
  EXPECT_NE(view_->label("lblMessage").get_text().find("保存していません"), std::string::npos);
}

// The whole program in this process: 設定 opens the dialog from the main window, a second
// press only brings it forward, a save reaches the main window when the dialog closes.
TEST(SettingsDialogInTheProgram, ASaveReachesTheMainWindowAtOnce) {
  testing::BoardProcess board;
  const std::string dir = MakeTempDir("nobaru-app-settei-XXXXXX");
  PutIni(dir, kStored);
  const std::string& sites = board.SitesUrl();
  {
    app::Application program(
        Endpoints{board.BoardUrl(), sites + "home/", sites + "help/", sites + "searchhelp/",
                  sites + "radio/", sites + "show/",
                  sites + "system/mrcamlink/index.cgi?action=listview&cate=8_2"},
        main_window::FolderChoice{dir, "", "", ""});
    program.Start();
    ASSERT_NE(program.MainWindow(), nullptr);
    main_window::FormMainView& main = *program.MainWindow();
    ASSERT_TRUE(WaitUntil([&] { return !platform::ProgramGate().Busy(); }, 10s));
    EXPECT_EQ(main.form().handle, "山田");
    auto settei = [&] { return dynamic_cast<FormSetteiView*>(program.SetteiWindow()); };

    Click(main.button("cmdOpenSettei"));
    FormSetteiView* dialog = settei();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->is_visible());
    EXPECT_EQ(std::string(dialog->entry("txtName").get_text()), "山田");

    // Pressing 設定 again brings the same dialog forward, edits and all.
    dialog->entry("txtName").set_text("新しい名前");
    dialog->entry("txtURL").set_text("http://example.jp/");
    Click(main.button("cmdOpenSettei"));
    EXPECT_EQ(settei(), dialog);
    EXPECT_EQ(std::string(dialog->entry("txtName").get_text()), "新しい名前");

    Click(dialog->button("cmdSetteiClose"));
    EXPECT_TRUE(WaitUntil([&] { return main.form().handle == "新しい名前"; }, 10s));
    EXPECT_EQ(main.form().homepage, "http://example.jp/");
    EXPECT_EQ(main.form().pass, "himitsu");
    EXPECT_EQ(ReadTextLines(dir + "nobaru.ini")[0], "新しい名前");
    EXPECT_TRUE(WaitUntil([&] { return settei() == nullptr; }, 10s));

    // Opened again, it reads the file afresh; the close box leaves the file alone.
    const std::string saved = ReadFileBytes(dir + "nobaru.ini");
    Click(main.button("cmdOpenSettei"));
    dialog = settei();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(std::string(dialog->entry("txtName").get_text()), "新しい名前");
    dialog->entry("txtName").set_text("捨てる名前");
    dialog->close();
    EXPECT_TRUE(WaitUntil([&] { return settei() == nullptr; }, 10s));
    EXPECT_EQ(ReadFileBytes(dir + "nobaru.ini"), saved);
    EXPECT_EQ(main.form().handle, "新しい名前");

    // Left open, it does not keep the program running at a logout, and saves nothing.
    Click(main.button("cmdOpenSettei"));
    ASSERT_NE(settei(), nullptr);
    settei()->entry("txtName").set_text("捨てる名前");
    program.CloseAll();
    EXPECT_TRUE(WaitUntil([&] { return program.Windows().empty(); }, 20s));
    EXPECT_EQ(ReadTextLines(dir + "nobaru.ini")[0], "新しい名前");
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace nobaru::e2e
