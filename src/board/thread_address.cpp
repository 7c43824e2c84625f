#include "board/thread_address.h"

#include "core/cp932.h"

namespace nobaru::board {

namespace {

// 1-based position of the first `c` at or after position `from` (1-based; 0 counts as 1);
// 0 when there is none.
std::size_t FindFrom(const std::u32string& text, char32_t c, std::size_t from) {
  for (std::size_t i = from == 0 ? 0 : from - 1; i < text.size(); ++i)
    if (text[i] == c) return i + 1;
  return 0;
}

// The character at 1-based position `pos`; 0 past the end.
char32_t At(const std::u32string& text, std::size_t pos) {
  return pos >= 1 && pos <= text.size() ? text[pos - 1] : 0;
}

int DigitValue(char32_t c) { return c >= U'0' && c <= U'9' ? static_cast<int>(c - U'0') : 0; }

// A whole number of decimal digits up to 32767; 0 for anything else.
int CountValue(std::u32string_view text) {
  if (text.empty()) return 0;
  int value = 0;
  for (const char32_t c : text) {
    if (c < U'0' || c > U'9') return 0;
    value = value * 10 + static_cast<int>(c - U'0');
    if (value > 32767) return 0;
  }
  return value;
}

}  // namespace

bool IsBoardPage(std::string_view address, std::string_view board_base_url) {
  return address.find(board_base_url) != std::string_view::npos;
}

ThreadAddress ParseThreadAddress(std::string_view address) {
  const std::u32string a = Utf8ToU32(address);
  // Each search starts after the previous find, or at the front when that found nothing.
  const std::size_t p1 = FindFrom(a, U'/', 1);
  const std::size_t p2 = FindFrom(a, U'/', p1 + 1);
  const std::size_t p3 = FindFrom(a, U'/', p2 + 1);
  const std::size_t p4 = FindFrom(a, U'/', p3 + 1);

  ThreadAddress result;
  result.bbs_number = U32ToUtf8(std::u32string_view(a).substr(std::min(p4, a.size()), 6));

  if (p4 != 0) {
    const std::size_t d = FindFrom(a, U'.', p4);
    const std::size_t first = p4 + 8;
    if (d != 0 && d > first)
      result.shown_count = CountValue(std::u32string_view(a).substr(first - 1, d - first));
  }

  const char32_t c7 = At(a, p4 + 7), c8 = At(a, p4 + 8), c9 = At(a, p4 + 9);
  if (c8 == U'.')
    result.recorded = DigitValue(c7);
  else if (c9 == U'.')
    result.recorded = 10 * DigitValue(c7) + DigitValue(c8);
  else
    result.recorded = 100 * DigitValue(c7) + 10 * DigitValue(c8) + DigitValue(c9);
  return result;
}

bool IsWholeThreadAddress(std::string_view address) {
  address = address.substr(0, address.find('#'));
  // The file after the fourth "/", the room's; nothing more may follow it.
  std::size_t slash = 0;
  for (int i = 0; i < 4; ++i) {
    slash = address.find('/', i == 0 ? 0 : slash + 1);
    if (slash == std::string_view::npos) return false;
  }
  std::string_view file = address.substr(slash + 1);
  if (!file.ends_with(".html") || file.size() < 13 || !IsThreadNumber(file.substr(0, 6)) ||
      file[6] != '_')
    return false;
  file = file.substr(7, file.size() - 7 - 5);
  // The count as the read log takes it: a whole number from 1 to 32767.
  if (file.empty() || file.size() > 5) return false;
  int count = 0;
  for (const char c : file) {
    if (c < '0' || c > '9') return false;
    count = count * 10 + (c - '0');
  }
  return count >= 1 && count <= 32767;
}

std::string WholeThreadPagePattern(std::string_view board_base_url) {
  const std::size_t scheme_end = board_base_url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return "";
  const std::size_t host_start = scheme_end + 3;
  std::size_t path_start = board_base_url.find('/', host_start);
  if (path_start == std::string_view::npos) path_start = board_base_url.size();
  std::string_view host = board_base_url.substr(host_start, path_start - host_start);
  // "[::1]:8080" keeps its brackets; a port is what follows the last ":" after them.
  const std::size_t colon = host.rfind(':');
  const std::size_t close = host.rfind(']');
  if (colon != std::string_view::npos &&
      (close == std::string_view::npos ? host.front() != '[' : colon > close))
    host = host.substr(0, colon);
  if (host.empty()) return "";
  std::string path(board_base_url.substr(path_start));
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty() || path.back() != '/') path += '/';
  return std::string(board_base_url.substr(0, host_start)) + std::string(host) + path + "*_*.html";
}

bool IsThreadNumber(std::string_view text) {
  if (text.size() != 6) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string TrimmedThreadNumber(std::string_view typed) {
  constexpr std::string_view kWideBlank = "\u3000";
  for (bool cut = true; cut;) {
    cut = false;
    if (typed.starts_with(' ') || typed.starts_with('\t')) {
      typed.remove_prefix(1);
      cut = true;
    } else if (typed.starts_with(kWideBlank)) {
      typed.remove_prefix(kWideBlank.size());
      cut = true;
    }
    if (typed.ends_with(' ') || typed.ends_with('\t')) {
      typed.remove_suffix(1);
      cut = true;
    } else if (typed.ends_with(kWideBlank)) {
      typed.remove_suffix(kWideBlank.size());
      cut = true;
    }
  }
  return std::string(typed);
}

}  // namespace nobaru::board
