/*
 * Tests the settings dialog FormSettei on fake controls, with a fresh temporary folder per test.
 * The fixture writes nobaru.ini in CP932, opens the dialog (which reads the file in Form_Load),
 * and reads the file back as bytes or lines. Tests drive cmdSetteiClose_Click, which saves and
 * then closes, and Command1_Click, which only closes. The close callback counts into closed, so a
 * refused save shows as closed staying 0 with the reason in lblMessage.
 */
#include "settings_dialog/form_settei.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "core/cp932.h"
#include "core/settings_file.h"
#include "core/text_file.h"
#include "doubles/fakes.h"

namespace nobaru::settings_dialog {
namespace {

// Only a line that trims to exactly "0" gives 0; empty, "00", "-1" and "0 0" all give 1. FlagLine
// writes every flag padded as " 1 " or " 0 ".
TEST(FlagValue, OnlyATrimmedZeroOpensUnticked) {
  const std::pair<const char*, int> cases[] = {
      {" 1 ", 1}, {" 0 ", 0}, {"0", 0},  {"\t0  ", 0}, {"", 1},
      {"   ", 1}, {"abc", 1}, {"00", 1}, {"-1", 1},    {"0 0", 1},
  };
  for (const auto& [line, value] : cases) EXPECT_EQ(FlagValue(line), value) << "'" << line << "'";
  EXPECT_EQ(FlagLine(1), " 1 ");
  EXPECT_EQ(FlagLine(0), " 0 ");
}

// The dialog on in-memory controls, its program folder a fresh temporary folder.
class FormSetteiTest : public ::testing::Test {
 protected:
  // The folder name joins the process id with a static counter, so each fixture gets its own
  // folder; removing it first clears anything left from an earlier run.
  FormSetteiTest() {
    dir_ = std::filesystem::temp_directory_path() /
           ("nobaru-settei-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  // Owner permissions are restored before removal so remove_all can enter the folder. Both calls
  // take an error_code, so a failed cleanup is ignored instead of throwing from the destructor.
  ~FormSetteiTest() override {
    std::error_code ignored;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }

  // A dialog on the temporary folder, given without its final "/".
  void Open() { Open(dir_.string()); }
  void Open(const std::string& folder) {
    // The four text boxes and the message label are passed directly; the room tick boxes are added
    // by pointer on the next line.
    FormSetteiControls controls{txtName, txtPWD, txtMail, txtURL, {}, lblMessage};
    for (std::size_t i = 0; i < kRoomCount; ++i) controls.RoomCheck[i] = &checks[i];
    form = std::make_unique<FormSettei>(
        controls, FormSetteiServices{[this] { ++closed; }, [this] { return shown_date; }}, folder);
    form->Form_Load();
  }

  std::string Ini() const { return dir_.string() + "/nobaru.ini"; }
  void PutIni(const std::string& utf8) {
    // The file is written in CP932, the encoding the dialog reads and writes.
    std::ofstream(Ini(), std::ios::binary) << Utf8ToCp932(utf8);
  }
  std::string IniBytes() const { return ReadFileBytes(Ini()); }
  std::array<int, kRoomCount> Ticks() const {
    std::array<int, kRoomCount> v{};
    for (std::size_t i = 0; i < kRoomCount; ++i) v[i] = checks[i].value;
    return v;
  }

  fakes::TextBox txtName, txtPWD, txtMail, txtURL;
  std::array<fakes::CheckBox, kRoomCount> checks;
  fakes::Label lblMessage;
  int closed = 0;
  // What the main window's textLast_Access shows.
  std::string shown_date = "2002/01/04";
  std::unique_ptr<FormSettei> form;
  std::filesystem::path dir_;
  static inline int counter_ = 0;
};

// Twelve lines: name, password, mail, an empty URL, a fifth line with a CP932-only character, six
// flag lines of assorted forms, and an extra twelfth line.
const std::string kStored =
    "山田\r\nhimitsu\r\nyamada@example.jp\r\n\r\n2001/12/24 21:05:33 メモ ①\r\n"
    "1\r\n 0 \r\n0\r\nabc\r\n\r\n 1 \r\n12th line\r\n";

TEST_F(FormSetteiTest, LoadShowsTheFileAndTheStoredFlags) {
  PutIni(kStored);
  Open();
  // The folder is given without a trailing "/", and Path_Name adds it.
  EXPECT_EQ(form->Path_Name, dir_.string() + "/");
  EXPECT_EQ(form->Kpath, Ini());
  EXPECT_EQ(txtName.text, "山田");
  EXPECT_EQ(txtPWD.text, "himitsu");
  EXPECT_EQ(txtMail.text, "yamada@example.jp");
  EXPECT_EQ(txtURL.text, "");
  EXPECT_EQ(form->last_access, "2001/12/24 21:05:33 メモ ①");
  EXPECT_EQ(form->ValueZabe, "0");
  EXPECT_EQ(form->ValueKune, "abc");
  // From lines "1", " 0 ", "0", "abc", "" and " 1 ": only the two that trim to "0" open unticked.
  EXPECT_EQ(Ticks(), (std::array<int, kRoomCount>{1, 0, 0, 1, 1, 1}));
  EXPECT_EQ(lblMessage.caption, "");
}

TEST_F(FormSetteiTest, SavingUnchangedRewritesTheFlagsAndKeepsTheRestByteForByte) {
  PutIni(kStored);
  const std::string line5 = Utf8ToCp932("2001/12/24 21:05:33 メモ ①");
  Open();
  form->cmdSetteiClose_Click();
  EXPECT_EQ(closed, 1);
  // Saving normalises the six flags to padded form, keeps the fifth line's bytes, and ends the
  // file at eleven lines, so the twelfth line is gone.
  EXPECT_EQ(IniBytes(), Utf8ToCp932("山田\r\nhimitsu\r\nyamada@example.jp\r\n\r\n") + line5 +
                            "\r\n 1 \r\n 0 \r\n 0 \r\n 1 \r\n 1 \r\n 1 \r\n");
  struct stat st {};
  ASSERT_EQ(stat(Ini().c_str(), &st), 0);
  // The saved file is readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FormSetteiTest, SavingTakesTheFieldsAsTyped) {
  PutIni(kStored);
  Open();
  txtName.SetText("");
  txtPWD.SetText(" 空白も ");
  txtMail.SetText("two@example.jp\r\nlines");  // would shift every later line
  txtURL.SetText("http://example.jp/~yamada/");
  checks[0].value = 0;
  checks[1].value = 1;
  // An empty name is said first; pressed again, it is saved as typed.
  const std::string before = IniBytes();
  form->cmdSetteiClose_Click();
  EXPECT_EQ(IniBytes(), before);
  EXPECT_EQ(closed, 0);
  EXPECT_NE(lblMessage.caption.find("名前が空です"), std::string::npos) << lblMessage.caption;
  form->cmdSetteiClose_Click();
  EXPECT_EQ(closed, 1);
  const auto lines = ReadTextLines(Ini());
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], " 空白も ");
  EXPECT_EQ(lines[2], "two@example.jp");
  EXPECT_EQ(lines[3], "http://example.jp/~yamada/");
  EXPECT_EQ(lines[5], " 0 ");
  EXPECT_EQ(lines[6], " 1 ");
  // handle takes the name as saved, here empty.
  EXPECT_EQ(form->handle, "");
}

TEST(MissingRequiredText, NamesEachRequiredFieldLeftEmptyOrBlank) {
  const struct {
    const char *name, *pass, *mail, *said;
  } cases[] = {
      {"山田", "himitsu", "a@example.jp", ""},
      {"", "himitsu", "a@example.jp", "名前が空です"},
      {" \u3000\t", "himitsu", "a@example.jp", "名前が空です"},
      {"山田", "", "", "削除PWD・メールアドレスが空です"},
      {"", "", "", "名前・削除PWD・メールアドレスが空です"},
      {"　山田", " x ", "m", ""},
  };
  for (const auto& c : cases) {
    const std::string said = MissingRequiredText(c.name, c.pass, c.mail);
    // An empty expectation means no message at all. Otherwise the message must begin with the
    // expected text, and whatever follows it is left free.
    if (*c.said == '\0')
      EXPECT_EQ(said, "") << c.name << "/" << c.pass << "/" << c.mail;
    else
      EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
  }
}

TEST_F(FormSetteiTest, AnEmptyRequiredFieldIsSaidAndFillingItSavesAtOnce) {
  PutIni(kStored);
  Open();
  txtMail.SetText("");
  form->cmdSetteiClose_Click();
  EXPECT_EQ(closed, 0);
  EXPECT_NE(lblMessage.caption.find("メールアドレスが空です"), std::string::npos);
  // Another field found empty is said again rather than saved.
  txtName.SetText("");
  form->cmdSetteiClose_Click();
  EXPECT_EQ(closed, 0);
  EXPECT_NE(lblMessage.caption.find("名前・メールアドレスが空です"), std::string::npos);
  txtName.SetText("山田");
  txtMail.SetText("yamada@example.jp");
  // Once every required field is filled, one press saves and closes; no second press is needed
  // after a warning.
  form->cmdSetteiClose_Click();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(ReadTextLines(Ini())[2], "yamada@example.jp");
}

TEST_F(FormSetteiTest, ClosingWithoutSavingLeavesTheFileAsItWas) {
  PutIni(kStored);
  const std::string before = IniBytes();
  Open();
  txtName.SetText("別の名前");
  checks[2].value = 1;
  form->Command1_Click();  // also what the close box runs
  EXPECT_EQ(closed, 1);
  // The typed name and the ticked box leave no trace in the file.
  EXPECT_EQ(IniBytes(), before);
}

TEST_F(FormSetteiTest, MissingOrShortFileOpensWithTheDefaultsAndSavingCreatesIt) {
  Open();
  // With no file, the fields show the default values and all six rooms are ticked.
  EXPECT_EQ(txtName.text, kDefaultHandle);
  EXPECT_EQ(txtPWD.text, kDefaultPass);
  EXPECT_EQ(txtMail.text, kDefaultMail);
  EXPECT_EQ(txtURL.text, kDefaultHomepage);
  EXPECT_EQ(Ticks(), (std::array<int, kRoomCount>{1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(lblMessage.caption, "");
  txtName.SetText("初めての名前");
  form->cmdSetteiClose_Click();
  EXPECT_EQ(closed, 1);
  const auto lines = ReadTextLines(Ini());
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "初めての名前");
  // The fifth line of a new file is the date supplied by the date service, here shown_date.
  EXPECT_EQ(lines[4], "2002/01/04") << "the date the main window shows, not a dateless search";
  EXPECT_EQ(lines[10], " 1 ");
  struct stat st {};
  ASSERT_EQ(stat(Ini().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // What a short file holds is shown; the rest falls back.
  PutIni("名前だけ\r\npass\r\nmail\r\n");
  Open();
  EXPECT_EQ(txtName.text, "名前だけ");
  EXPECT_EQ(txtMail.text, "mail");
  EXPECT_EQ(txtURL.text, kDefaultHomepage);
  // Only the three lines present are taken; the URL and flags fall back to defaults.
  EXPECT_EQ(Ticks(), (std::array<int, kRoomCount>{1, 1, 1, 1, 1, 1}));
}

TEST_F(FormSetteiTest, AFileThatCannotBeReadIsNeverOverwritten) {
  // A directory at the file's path makes reading fail, and the dialog then refuses to save.
  std::filesystem::create_directory(Ini());  // there, but not a file to read
  Open();
  EXPECT_NE(lblMessage.caption.find("読めませんでした"), std::string::npos) << lblMessage.caption;
  txtName.SetText("打った名前");
  form->cmdSetteiClose_Click();
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(std::filesystem::is_directory(Ini()));
  // What was typed stays in the field, and only Command1_Click closes the dialog.
  EXPECT_EQ(txtName.text, "打った名前");
  EXPECT_NE(lblMessage.caption.find("保存していません"), std::string::npos) << lblMessage.caption;
  form->Command1_Click();
  EXPECT_EQ(closed, 1);
}

TEST_F(FormSetteiTest, AFileThatBecameUnreadableSinceLoadingIsNotOverwritten) {
  PutIni(kStored);
  Open();
  std::filesystem::remove(Ini());
  // The file is replaced by a directory after Form_Load read it, so the check is made again at
  // save time.
  std::filesystem::create_directory(Ini());
  form->cmdSetteiClose_Click();
  EXPECT_EQ(closed, 0);
  EXPECT_NE(lblMessage.caption.find("読めなくなっています"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(Ini()));
}

TEST_F(FormSetteiTest, AFailedSaveKeepsTheDialogOpenWithWhatWasTyped) {
  const std::string gone = dir_.string() + "/gone";
  // The folder does not exist, so writing fails; the message names the folder.
  Open(gone);
  txtName.SetText("消えない名前");
  form->cmdSetteiClose_Click();
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(txtName.text, "消えない名前");
  EXPECT_NE(lblMessage.caption.find("保存できませんでした"), std::string::npos);
  EXPECT_NE(lblMessage.caption.find(gone), std::string::npos) << lblMessage.caption;

  // Once the folder is there, the same click saves and closes.
  std::filesystem::create_directory(gone);
  form->cmdSetteiClose_Click();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(ReadTextLines(gone + "/nobaru.ini")[0], "消えない名前");
}

TEST_F(FormSetteiTest, WithoutAProgramFolderNothingIsReadOrWritten) {
  Open("");
  EXPECT_NE(lblMessage.caption.find("フォルダが分からない"), std::string::npos);
  form->cmdSetteiClose_Click();
  EXPECT_EQ(closed, 0);
  // With no folder, nothing is written to a relative nobaru.ini in the current directory either.
  EXPECT_FALSE(std::filesystem::exists("nobaru.ini"));
}

}  // namespace
}  // namespace nobaru::settings_dialog
