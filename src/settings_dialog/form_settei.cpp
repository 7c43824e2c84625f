#include "settings_dialog/form_settei.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/failure.h"
#include "core/settings_file.h"
#include "core/text_file.h"

namespace nobaru::settings_dialog {

namespace {

// In RoomTable order.
constexpr std::array<std::string FormSettei::*, kRoomCount> kRoomFlags{
    &FormSettei::ValuePelo, &FormSettei::ValueOruki,  &FormSettei::ValueZabe,
    &FormSettei::ValueKune, &FormSettei::ValueTabeno, &FormSettei::ValueRimaso};

// Why an existing file cannot be read, in words for the user; empty when it can be
// read or is not there at all.
std::string UnreadableCause(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return "";
    return errno == EACCES ? "フォルダを開く権限がありません" : "ファイルを調べられません";
  }
  if (S_ISDIR(st.st_mode)) return "同じ名前のフォルダがあります";
  if (access(path.c_str(), R_OK) != 0) return "読み取りの権限がありません";
  try {
    ReadFileBytes(path);
  } catch (const Failure&) {
    return "読み込みに失敗しました";
  }
  return "";
}

// Why a file could not be written into `folder`, in words for the user.
std::string UnwritableCause(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return "フォルダ " + folder + " がありません";
  if (access(folder.c_str(), W_OK) != 0) {
    if (errno == EROFS) return "フォルダ " + folder + " は読み取り専用です";
    return "フォルダ " + folder + " に書き込む権限がありません";
  }
  return "ディスクがいっぱいか、ファイルを置き換えられません";
}

// A value is one line of the file: a line break pasted into a box would shift every
// line after it.
std::string OneLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace

std::string_view FallbackText(std::string_view field) {
  if (field == "txtName") return kDefaultHandle;
  if (field == "txtPWD") return kDefaultPass;
  if (field == "txtMail") return kDefaultMail;
  if (field == "txtURL") return kDefaultHomepage;
  return {};
}

std::string MissingRequiredText(const std::string& name, const std::string& pass,
                                const std::string& mail) {
  // Blanks alone, ASCII or ideographic, are nothing a board would show.
  const auto blank = [](const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
      if (text[i] == ' ' || text[i] == '\t') {
        ++i;
      } else if (text.compare(i, 3, "\u3000") == 0) {
        i += 3;
      } else {
        return false;
      }
    }
    return true;
  };
  std::string missing;
  for (const auto& [value, caption] : {std::pair{&name, "名前"}, std::pair{&pass, "削除PWD"},
                                       std::pair{&mail, "メールアドレス"}})
    if (blank(*value)) missing += (missing.empty() ? "" : "・") + std::string(caption);
  if (missing.empty()) return "";
  return missing + "が空です。コメントに使うので入力してください（空のまま保存するには、"
                   "もう一度「保存して閉じる」を押してください）。";
}

int FlagValue(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return 1;
  const std::size_t last = line.find_last_not_of(" \t");
  return line.compare(first, last - first + 1, "0") == 0 ? 0 : 1;
}

std::string FlagLine(int value) { return " " + std::to_string(value) + " "; }

FormSettei::FormSettei(FormSetteiControls controls, FormSetteiServices services,
                       std::string program_folder)
    : c_(controls), s_(std::move(services)), program_folder_(std::move(program_folder)) {}

std::string& FormSettei::RoomFlag(std::size_t row) { return this->*kRoomFlags.at(row); }

void FormSettei::Say(const std::string& message) { c_.lblMessage.SetCaption(message); }

void FormSettei::Form_Load() {
  Path_Name = program_folder_;
  if (!Path_Name.empty() && Path_Name.back() != '/') Path_Name += '/';
  Kpath = Path_Name + kSettingsFileName;
  refuse_save_.clear();
  told_missing_.clear();
  Say("");

  // What the file does not hold (no file yet, or fewer lines) opens with the defaults.
  SettingsValues values{kDefaultHandle,   kDefaultPass,  kDefaultMail,
                        kDefaultHomepage, std::string(), {}};
  if (Path_Name.empty()) {
    refuse_save_ = "プログラムのフォルダが分からないため、設定を読み書きできません。";
    Say(refuse_save_);
  } else if (const std::string cause = UnreadableCause(Kpath); !cause.empty()) {
    // Saving now would replace settings the user has but cannot see here.
    refuse_save_ = "設定ファイル " + Kpath + " を読めませんでした（" + cause +
                   "）。上書きしないよう、ここからは保存しません。";
    Say(refuse_save_);
  } else {
    TryStep([&] { ReadSettingsFile(Kpath, values); });
  }

  handle = values.handle;
  pass = values.pass;
  mail = values.mail;
  homepage = values.homepage;
  last_access = LastAccessText(values.last_access);
  for (std::size_t i = 0; i < kRoomCount; ++i) RoomFlag(i) = values.flags[i];

  c_.txtName.SetText(handle);
  c_.txtPWD.SetText(pass);
  c_.txtMail.SetText(mail);
  c_.txtURL.SetText(homepage);
  for (std::size_t i = 0; i < kRoomCount; ++i) c_.RoomCheck[i]->SetValue(FlagValue(RoomFlag(i)));
}

void FormSettei::WriteSettei() {
  if (last_access.find_first_not_of(" \t") == std::string::npos && s_.shown_last_access)
    last_access = s_.shown_last_access();
  SettingsValues values{handle, pass, mail, homepage, last_access, {}};
  for (std::size_t i = 0; i < kRoomCount; ++i) values.flags[i] = FlagLine(c_.RoomCheck[i]->Value());
  WriteSettingsFile(Path_Name + kSettingsFileName, values);
}

void FormSettei::cmdSetteiClose_Click() {
  handle = OneLine(c_.txtName.Text());
  pass = OneLine(c_.txtPWD.Text());
  mail = OneLine(c_.txtMail.Text());
  homepage = OneLine(c_.txtURL.Text());
  if (!refuse_save_.empty()) {
    Say("保存していません。" + refuse_save_);
    return;
  }
  const std::string missing = MissingRequiredText(handle, pass, mail);
  if (!missing.empty() && missing != told_missing_) {
    told_missing_ = missing;
    Say(missing);
    return;
  }
  told_missing_.clear();
  // The file may have become unreadable since the dialog opened; it is still the user's.
  if (const std::string cause = UnreadableCause(Kpath); !cause.empty()) {
    Say("保存していません。設定ファイル " + Kpath + " を読めなくなっています（" + cause +
        "）。上書きしないよう、ここからは保存しません。");
    return;
  }
  try {
    WriteSettei();
  } catch (const Failure&) {
    Say("保存できませんでした（" + UnwritableCause(Path_Name) +
        "）。入力した内容はそのまま残っています。");
    return;
  }
  if (s_.close_window) s_.close_window();
}

void FormSettei::Command1_Click() {
  if (s_.close_window) s_.close_window();
}

}  // namespace nobaru::settings_dialog
