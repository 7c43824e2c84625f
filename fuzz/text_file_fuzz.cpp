// The text-file reader over any file, and the writer giving back what it read.
#include <string>
#include <vector>

#include "core/cp932.h"
#include "core/failure.h"
#include "core/text_file.h"
#include "fuzz_support.h"

using namespace nobaru;
using nobaru::fuzz::Check;

namespace {

// The lines as the reader promises them: CR LF, a lone CR and a lone LF each end a
// line, a final line without an end still counts. The bytes are cut first, then decoded.
std::vector<std::string> Expected(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.push_back(Cp932ToUtf8(bytes.substr(start, i - start)));
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines.push_back(Cp932ToUtf8(bytes.substr(start)));
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in = fuzz::Input(data, size);
  const std::string path = fuzz::ScratchFile("text.txt", in);
  const std::vector<std::string> lines = ReadTextLines(path);
  Check(lines == Expected(in), "lines end at CR LF, CR and LF; the bytes are decoded per line");
  Check(ReadFileBytes(path) == in, "raw bytes come back as they are");

  // Written and read again, each line is what CP932 can keep of it.
  const std::string copy = fuzz::ScratchFolder() + "copy.txt";
  WriteTextLines(copy, lines);
  const std::vector<std::string> again = ReadTextLines(copy);
  Check(again.size() == lines.size(), "every line written is read again");
  for (std::size_t i = 0; i < lines.size(); ++i)
    Check(again[i] == fuzz::ThroughFile(lines[i]), "a written line reads back", lines[i]);
  Check(RemoveStaleTemporaryFiles(fuzz::ScratchFolder()) == 0, "no temporary file is left");
  return 0;
}
