/*
 * Reads and writes the settings file as lines in a fixed order: four identity fields, the
 * last-access text, then the flags. It also picks a last-access value that is not blank.
 */
#include "core/settings_file.h"

#include <vector>

#include "core/failure.h"
#include "core/text_file.h"

namespace nobaru {

std::string LastAccessText(const LastAccess& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return DateTimeText(std::get<DateTime>(value));
}

DateTime FirstStartLastAccess(const DateTime& now) { return DateDaysBefore(now, 7); }

namespace {
bool Blank(const LastAccess& value) {
  const std::string text = LastAccessText(value);
  // Empty text, or text of only spaces and tabs, counts as blank.
  return text.find_first_not_of(" \t") == std::string::npos;
}
}  // namespace

LastAccess UsableLastAccess(const LastAccess& read, const LastAccess& held, const DateTime& now) {
  // The value read wins, then the one held, and only when both are blank a date seven days back at
  // midnight, whose text is the date alone.
  if (!Blank(read)) return read;
  if (!Blank(held)) return held;
  return FirstStartLastAccess(now);
}

void ReadSettingsFile(const std::string& path, SettingsValues& values) {
  const std::vector<std::string> lines = ReadTextLines(path);
  std::array<std::string*, 4> identity{&values.handle, &values.pass, &values.mail,
                                       &values.homepage};
  std::size_t i = 0;
  const auto next = [&]() -> const std::string& {
    // Fields read before the file ran out keep their new values; lines beyond the flags are
    // ignored.
    if (i >= lines.size()) throw Failure(path + " ends before its eleventh line");
    return lines[i++];
  };
  for (std::string* field : identity) *field = next();
  // The last access is kept as the text read, not parsed into a DateTime.
  values.last_access = next();
  for (auto& flag : values.flags) flag = next();
}

void WriteSettingsFile(const std::string& path, const SettingsValues& values) {
  std::vector<std::string> lines{values.handle, values.pass, values.mail, values.homepage,
                                 LastAccessText(values.last_access)};
  lines.insert(lines.end(), values.flags.begin(), values.flags.end());
  WriteTextLines(path, lines, Unmappable::Question, 0600);
}

}  // namespace nobaru
