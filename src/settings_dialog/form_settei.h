#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "core/room_table.h"
#include "platform/controls.h"

namespace nobaru::settings_dialog {

// The controls of the settings dialog that its handlers read or write.
struct FormSetteiControls {
  platform::TextBox& txtName;
  platform::TextBox& txtPWD;
  platform::TextBox& txtMail;
  platform::TextBox& txtURL;
  // In RoomTable order: chkPelo, chkOruki, chkZabe, chkKune, chkTabeno, chkRimaso.
  std::array<platform::CheckBox*, kRoomCount> RoomCheck;
  // Where the dialog says what went wrong with the settings file.
  platform::Label& lblMessage;
};

struct FormSetteiServices {
  // Unloads the dialog: the window closes and goes.
  std::function<void()> close_window;
  // The last-access date the main window shows: a save puts it on a line 5 that holds none
  // (no file yet), so the main window does not come back to a dateless search.
  std::function<std::string()> shown_last_access;
};

// The box value a stored flag line opens with: 0 when its text trimmed of blanks is
// "0", else 1 (so a missing or odd line opens ticked, as the design shows the boxes).
int FlagValue(const std::string& line);

// What a flag line holds for a box value: " 1 " or " 0 ".
std::string FlagLine(int value);

// The text a field falls back to when the settings hold none ("変更してください" for
// txtName …); empty for a name that is no field. Such a text is a placeholder: the view
// selects it as the field takes the focus, so what is typed replaces it.
std::string_view FallbackText(std::string_view field);

// What the dialog says when a field it calls required (name, deletion password, mail; the
// URL may stay empty) holds nothing but blanks; empty when all hold something.
std::string MissingRequiredText(const std::string& name, const std::string& pass,
                                const std::string& mail);

// formSettei: the settings dialog's variables and handlers.
class FormSettei {
 public:
  // `program_folder` is the main window's Path_Name.
  FormSettei(FormSetteiControls controls, FormSetteiServices services, std::string program_folder);

  // Reads the settings file into the variables and the controls.
  void Form_Load();
  // 保存して閉じる: the fields into the variables, the file written, the dialog closed.
  // A file that cannot be written keeps the dialog open with what was typed.
  void cmdSetteiClose_Click();
  // 保存せずに閉じる, and the title bar's close box.
  void Command1_Click();

  // The update-check flag of RoomTable row `row` (ValuePelo … ValueRimaso).
  std::string& RoomFlag(std::size_t row);

  // Variables of formSettei.
  std::string Path_Name;
  std::string Kpath;
  std::string handle;
  std::string pass;
  std::string mail;
  std::string homepage;
  std::string last_access;
  std::string ValuePelo, ValueOruki, ValueZabe, ValueKune, ValueTabeno, ValueRimaso;

 private:
  // Throws Failure when the file cannot be written.
  void WriteSettei();
  void Say(const std::string& message);

  FormSetteiControls c_;
  FormSetteiServices s_;
  std::string program_folder_;
  // Why a save must not replace the file (it is there but was not read), or empty.
  std::string refuse_save_;
  // The empty required fields the last save attempt was told of: pressing again with the
  // same ones saves them empty, as the user then means it.
  std::string told_missing_;
};

}  // namespace nobaru::settings_dialog
