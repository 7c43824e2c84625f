// A hidden-list file of any content: read, written back and read again it stays the same
// list; entries are trimmed, never empty, never twice; and the matching rules hold on any
// label and text. Input: file bytes, \x01, a label, \x01, a comment text.
#include <string>

#include "core/text_file.h"
#include "fuzz_support.h"
#include "reader/hide_list.h"
#include "reader/text_fold.h"

using namespace nobaru;
using namespace nobaru::reader;
using nobaru::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzz::Parts(fuzz::Input(data, size), '\x01', 3);
  const std::string& label = parts[1];
  const std::string& text = parts[2];

  const std::string path = fuzz::ScratchFile(kHideListFileName, parts[0]);
  HideListStore store(path);
  Check(store.Load().empty(), "a regular file is read");
  const HideList list = store.list();
  for (const std::vector<std::string>* entries : {&list.words, &list.names}) {
    for (std::size_t i = 0; i < entries->size(); ++i) {
      const std::string& e = (*entries)[i];
      Check(!e.empty() && TrimBlanks(e) == e, "entries are trimmed and not empty", e);
      for (std::size_t j = 0; j < i; ++j)
        Check(FoldForMatch((*entries)[j]) != FoldForMatch(e), "no entry twice", e);
    }
  }

  // Through the file and back; what CP932 cannot hold settles after one trip.
  const std::string copy = fuzz::ScratchFolder() + "copy.txt";
  WriteTextLines(copy, HideListLines(list));
  const HideList once = HideListFromLines(ReadTextLines(copy));
  WriteTextLines(copy, HideListLines(once));
  Check(HideListFromLines(ReadTextLines(copy)) == once, "the list reads back as written");
  bool holdable = true;
  for (const std::string& line : HideListLines(list)) holdable &= fuzz::ThroughFile(line) == line;
  if (holdable) Check(once == list, "a list the file can hold comes back whole");

  const std::string folded = FoldForMatch(text);
  Check(IsValidUtf8(folded) && FoldForMatch(folded) == folded, "folding is text, and once is enough");
  const std::string name = PosterName(label);
  Check(TrimBlanks(name) == name && name.find("\u3000") == std::string::npos,
        "a poster name has no blanks around it", label);
  if (const auto why = HiddenReason(list, label, text)) {
    Check(why->starts_with("非表示（"), "a reason says it is hidden", *why);
    bool found = false;
    for (const std::string& w : list.words) found |= folded.find(FoldForMatch(w)) != std::string::npos;
    for (const std::string& n : list.names) found |= !name.empty() && FoldForMatch(n) == FoldForMatch(name);
    Check(found, "a comment is hidden only for an entry that matches", *why);
  } else {
    for (const std::string& w : list.words)
      Check(folded.find(FoldForMatch(w)) == std::string::npos, "a hidden word is never missed", w);
    for (const std::string& n : list.names)
      Check(name.empty() || FoldForMatch(n) != FoldForMatch(name), "a hidden name is never missed", n);
  }
  return 0;
}
