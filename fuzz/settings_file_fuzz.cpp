// "nobaru.ini" of any content: read as far as it goes, and written back whole.
#include <string>

#include "core/failure.h"
#include "core/settings_file.h"
#include "core/text_file.h"
#include "fuzz_support.h"

using namespace nobaru;
using nobaru::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::ScratchFile(kSettingsFileName, fuzz::Input(data, size));
  const std::vector<std::string> lines = ReadTextLines(path);
  SettingsValues values;
  values.last_access = std::string("unset");
  try {
    ReadSettingsFile(path, values);
    Check(lines.size() >= 11, "a file of fewer than eleven lines is refused");
  } catch (const Failure&) {
    Check(lines.size() < 11, "a file of eleven lines or more is read");
  }
  // The values read so far are the first lines, in order.
  const std::string* fields[] = {&values.handle, &values.pass, &values.mail, &values.homepage};
  for (std::size_t i = 0; i < 4 && i < lines.size(); ++i)
    Check(*fields[i] == lines[i], "identity lines are taken as they stand", lines[i]);
  if (lines.size() >= 11) {
    Check(LastAccessText(values.last_access) == lines[4], "the fifth line is the last access");
    for (std::size_t i = 0; i < values.flags.size(); ++i)
      Check(values.flags[i] == lines[5 + i], "the flags follow", lines[5 + i]);

    // Written back, the file reads as the same values.
    const std::string copy = fuzz::ScratchFolder() + "copy.ini";
    WriteSettingsFile(copy, values);
    const std::vector<std::string> written = ReadTextLines(copy);
    Check(written.size() == 11, "the settings file has eleven lines");
    for (std::size_t i = 0; i < 11; ++i)
      Check(written[i] == fuzz::ThroughFile(lines[i]), "a setting reads back", lines[i]);
  }
  return 0;
}
