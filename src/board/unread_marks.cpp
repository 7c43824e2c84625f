#include "board/unread_marks.h"

#include <set>

#include "board/thread_address.h"
#include "core/cp932.h"
#include "core/json_quote.h"

namespace nobaru::board {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "NNNNNN_C." with six digits and a count of one digit or more: the list's thread links.
bool IsThreadFile(std::string_view file) {
  if (file.size() < 9) return false;
  for (std::size_t i = 0; i < 6; ++i)
    if (!IsDigit(file[i])) return false;
  if (file[6] != '_') return false;
  std::size_t i = 7;
  while (i < file.size() && IsDigit(file[i])) ++i;
  return i > 7 && i < file.size() && file[i] == '.';
}

// The count field as a number; -1 when it is not one.
int LoggedCount(std::string_view field) {
  if (field.empty()) return -1;
  int value = 0;
  for (const char c : field) {
    if (!IsDigit(c)) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

UnreadMark MarkFor(std::string_view link, const ReadLog& log, std::string_view board_base_url,
                   std::string_view room_key) {
  // Another room's threads are in its own log, not in this one.
  const std::string prefix = std::string(board_base_url) + std::string(room_key) + "/";
  if (room_key.empty() || !link.starts_with(prefix) || !IsThreadFile(link.substr(prefix.size())))
    return {};
  const ThreadAddress thread = ParseThreadAddress(link);
  for (const ReadLogSlot& slot : log.slots) {
    if (slot.thread != thread.bbs_number) continue;
    // The log keeps a count of three digits or more cut short: it cannot say what is new.
    if (thread.recorded != thread.shown_count) return {};
    const int logged = LoggedCount(slot.count);
    if (logged < 0) return {};
    if (thread.shown_count > logged)
      return {UnreadState::More, "+" + std::to_string(thread.shown_count - logged)};
    return {UnreadState::Seen, ""};
  }
  return {UnreadState::New, "新"};
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Resolves the character references that can stand in an address.
std::string ResolveReferences(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size();) {
    if (value[i] != '&') {
      out += value[i++];
      continue;
    }
    const std::size_t semi = value.find(';', i);
    if (semi == std::string_view::npos || semi - i > 10) {
      out += value[i++];
      continue;
    }
    const std::string_view name = value.substr(i + 1, semi - i - 1);
    std::string replacement;
    if (name == "amp")
      replacement = "&";
    else if (name == "quot")
      replacement = "\"";
    else if (name == "lt")
      replacement = "<";
    else if (name == "gt")
      replacement = ">";
    else if (name == "apos")
      replacement = "'";
    else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string digits(name.substr(hex ? 2 : 1));
      char32_t code = 0;
      bool ok = !digits.empty();
      for (const char c : digits) {
        const char l = Lower(c);
        const int d = IsDigit(l) ? l - '0' : (hex && l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1);
        if (d < 0 || code > 0x10FFFF) {
          ok = false;
          break;
        }
        code = code * (hex ? 16 : 10) + static_cast<char32_t>(d);
      }
      if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF))
        replacement = U32ToUtf8(std::u32string(1, code));
    }
    if (replacement.empty()) {
      out += value[i++];
      continue;
    }
    out += replacement;
    i = semi + 1;
  }
  return out;
}

std::string_view StateName(UnreadState state) {
  switch (state) {
    case UnreadState::New:
      return "new";
    case UnreadState::More:
      return "more";
    case UnreadState::Seen:
      return "seen";
    case UnreadState::None:
      break;
  }
  return "";
}

}  // namespace

std::vector<UnreadMark> UnreadMarks(const std::vector<std::string>& links, const ReadLog& log,
                                    std::string_view board_base_url, std::string_view room_key) {
  std::vector<UnreadMark> marks;
  marks.reserve(links.size());
  for (const std::string& link : links)
    marks.push_back(MarkFor(link, log, board_base_url, room_key));
  return marks;
}

std::vector<std::string> LinkAddresses(std::string_view page) {
  std::vector<std::string> links;
  const std::size_t n = page.size();
  std::size_t i = 0;
  while ((i = page.find('<', i)) != std::string_view::npos) {
    if (page.substr(i, 4) == "<!--") {
      const std::size_t end = page.find("-->", i + 4);
      if (end == std::string_view::npos) break;
      i = end + 3;
      continue;
    }
    ++i;
    const char first = Lower(i < n ? page[i] : '\0');
    if (first < 'a' || first > 'z') continue;  // not a start tag
    while (i < n && !IsSpace(page[i]) && page[i] != '>' && page[i] != '/') ++i;
    // The attributes, up to the end of the tag.
    while (i < n && page[i] != '>') {
      if (IsSpace(page[i]) || page[i] == '/') {
        ++i;
        continue;
      }
      std::string name;
      while (i < n && !IsSpace(page[i]) && page[i] != '=' && page[i] != '>' && page[i] != '/')
        name += Lower(page[i++]);
      while (i < n && IsSpace(page[i])) ++i;
      if (i >= n || page[i] != '=') continue;
      ++i;
      while (i < n && IsSpace(page[i])) ++i;
      std::string_view value;
      if (i < n && (page[i] == '"' || page[i] == '\'')) {
        const char quote = page[i++];
        const std::size_t end = page.find(quote, i);
        if (end == std::string_view::npos) return links;
        value = page.substr(i, end - i);
        i = end + 1;
      } else {
        const std::size_t start = i;
        while (i < n && !IsSpace(page[i]) && page[i] != '>') ++i;
        value = page.substr(start, i - start);
      }
      if (name == "href") links.push_back(ResolveReferences(value));
    }
  }
  return links;
}

std::string UnreadMarksJson(const std::vector<std::string>& links,
                            const std::vector<UnreadMark>& marks) {
  std::string json = "[";
  std::set<std::string_view> done;
  for (std::size_t i = 0; i < links.size() && i < marks.size(); ++i) {
    if (marks[i].state == UnreadState::None || !done.insert(links[i]).second) continue;
    if (json.size() > 1) json += ',';
    json += '[';
    json += JsonQuote(links[i]);
    json += ',';
    json += JsonQuote(marks[i].text);
    json += ',';
    json += JsonQuote(StateName(marks[i].state));
    json += ']';
  }
  return json + "]";
}

}  // namespace nobaru::board
