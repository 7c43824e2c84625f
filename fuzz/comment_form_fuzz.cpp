// The comment form page: whatever the identity and the address hold, the page parses
// back to the same field values and no value adds markup, in memory and in the file.
#include <map>
#include <string>

#include "board/comment_form.h"
#include "core/cp932.h"
#include "core/text_file.h"
#include "fuzz_support.h"

using namespace nobaru;
using namespace nobaru::board;
using nobaru::fuzz::Check;

namespace {

// An attribute value as a browser reads it: the named references the escaping uses and
// numeric ones, in one pass.
std::string Unescape(std::string_view v) {
  std::string out;
  for (std::size_t i = 0; i < v.size();) {
    if (v[i] != '&') {
      out += v[i++];
      continue;
    }
    const std::size_t semi = v.find(';', i);
    if (semi == std::string_view::npos) fuzz::Broken("a lone & in a value", v);
    const std::string_view name = v.substr(i + 1, semi - i - 1);
    static const std::map<std::string_view, char> kNamed{
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"#39", '\''}};
    if (const auto it = kNamed.find(name); it != kNamed.end()) {
      out += it->second;
    } else if (name.size() > 1 && name[0] == '#') {
      AppendUtf8(out, static_cast<char32_t>(std::stoul(std::string(name.substr(1)))));
    } else {
      fuzz::Broken("an unknown reference in a value", v);
    }
    i = semi + 1;
  }
  return out;
}

// The value of the attribute that follows `before`, up to its closing quote.
std::string Value(const std::string& page, const std::string& before) {
  const std::size_t at = page.find(before);
  if (at == std::string::npos) fuzz::Broken("the page has its field", before);
  const std::size_t start = at + before.size();
  const std::size_t end = page.find('"', start);
  if (end == std::string::npos) fuzz::Broken("the value is closed", before);
  return Unescape(std::string_view(page).substr(start, end - start));
}

// `as_read` is what a value becomes on the way: nothing in memory, CP932 in the file.
template <typename AsRead>
void CheckFields(const std::string& page, const CommentFormFields& f, AsRead as_read) {
  Check(Value(page, "ACTION=\"") == as_read(f.board_base_url + "program/comment.php3"), "action");
  Check(Value(page, "NAME=\"room_name\" VALUE=\"") == as_read(f.room), "room_name");
  Check(Value(page, "NAME=\"num\" VALUE=\"") == as_read(f.thread), "num");
  Check(Value(page, "NAME=\"name\" VALUE=\"") == as_read(f.handle), "name");
  Check(Value(page, "NAME=\"passwd\" VALUE=\"") == as_read(f.pass), "passwd");
  Check(Value(page, "NAME=\"mail\" VALUE=\"") == as_read(f.mail), "mail");
  Check(Value(page, "NAME=\"url\" VALUE=\"") == as_read(f.homepage), "url");
  Check(Value(page, "TYPE=\"submit\" VALUE=\"") == as_read(f.room + "に発言する"), "submit");
}

std::size_t Count(const std::string& s, char c) {
  std::size_t n = 0;
  for (const char x : s) n += x == c;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::Parts(fuzz::Input(data, size), '\0', 7);
  CommentFormFields f;
  std::string* fields[] = {&f.board_base_url, &f.room, &f.thread,  &f.handle,
                           &f.pass,           &f.mail, &f.homepage};
  for (std::size_t i = 0; i < 7; ++i) *fields[i] = fuzz::AsText(parts[i]);

  const std::string page = CommentFormPage(f);
  static const std::string kEmpty = CommentFormPage({});
  for (const char c : {'<', '>', '"', '\''})
    Check(Count(page, c) == Count(kEmpty, c), "no value adds markup or ends an attribute", page);
  CheckFields(page, f, [](const std::string& v) { return v; });

  // The file is CP932 with references for the rest: read as a browser would, each value is
  // what CP932 makes of it. A one-way character (U+00A5 written as 0x5C) comes back as the
  // other character of its byte; that byte is what the board gets either way.
  const std::string path = fuzz::ScratchFolder() + "comment.htm";
  WriteCommentForm(path, f);
  const std::string bytes = ReadFileBytes(path);
  Check(bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0,
        "the page ends with CR LF");
  CheckFields(Cp932ToUtf8(bytes.substr(0, bytes.size() - 2)), f, fuzz::ThroughHtmlFile);
  return 0;
}
