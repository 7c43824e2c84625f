/*
 * Reads the board's HTML without a parser: FindNoCase and HtmlText turn markup into searchable
 * text, and each public function scans a whole page once. ListedThreads walks the href attributes
 * and keeps thread links with a positive count. PageComments flattens a thread page to text and
 * cuts it at each numbered label, and RepliesTo then filters those comments by their anchors.
 * SearchMatches splits a search answer at each mark. Nothing is kept between calls.
 */
#include "monitor/watch_pages.h"

#include <algorithm>
#include <map>

#include "board/thread_address.h"
#include "core/cp932.h"
#include "monitor/update_monitor.h"
#include "reader/anchors.h"

namespace nobaru::monitor {

namespace {

// Only A–Z are folded; any other byte, including each byte of a multibyte character, comes back
// unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Position of `what` (ASCII, lower case) in `text` from `from`, ignoring ASCII case.
std::size_t FindNoCase(std::string_view text, std::string_view what, std::size_t from) {
  // `what` must already be lower case, since only `text` is folded; when `what` no longer fits
  // after `from`, the loop does not run and npos comes back.
  for (std::size_t i = from; i + what.size() <= text.size(); ++i) {
    bool same = true;
    for (std::size_t j = 0; j < what.size() && same; ++j) same = Lower(text[i + j]) == what[j];
    if (same) return i;
  }
  return std::string_view::npos;
}

void AppendUtf8(std::string& out, char32_t c) { out += U32ToUtf8(std::u32string(1, c)); }

// The text of a piece of HTML: tags go (those that break a line leave a line break),
// references are read.
std::string HtmlText(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  for (std::size_t i = 0; i < html.size();) {
    const char c = html[i];
    if (c == '<') {
      const std::size_t end = html.find('>', i);
      // An unclosed tag ends the text: everything from its '<' on is dropped.
      if (end == std::string_view::npos) break;
      std::string name;
      // A leading '/' is skipped so that closing tags count too; reading stops at the first
      // character that is not a letter or digit, or at 12 characters. E.g. "</DIV class=x>" gives
      // "div", and so a line break.
      for (std::size_t j = i + 1; j < end && name.size() < 12; ++j) {
        const char n = Lower(html[j]);
        if (n == '/' && name.empty()) continue;
        if (!((n >= 'a' && n <= 'z') || (n >= '0' && n <= '9'))) break;
        name += n;
      }
      static const char* const kBreaks[] = {"br", "p", "div", "tr", "td", "th", "hr", "li",
                                            "blockquote", "dd", "dt", "table", "h1", "h2",
                                            "h3", "h4", "pre"};
      if (std::find(std::begin(kBreaks), std::end(kBreaks), name) != std::end(kBreaks))
        out += '\n';
      i = end + 1;
      continue;
    }
    if (c == '&') {
      const std::size_t semi = html.find(';', i);
      // A reference is read only when its ';' lies within 10 bytes of the '&'; otherwise, or for
      // an unknown name, the '&' is copied as text and scanning goes on from the next byte.
      if (semi != std::string_view::npos && semi - i <= 10) {
        const std::string_view ref = html.substr(i + 1, semi - i - 1);
        char32_t value = 0;
        if (ref == "gt") value = U'>';
        else if (ref == "lt") value = U'<';
        else if (ref == "amp") value = U'&';
        else if (ref == "quot") value = U'"';
        else if (ref == "nbsp") value = U' ';
        else if (ref == "#39" || ref == "apos") value = U'\'';
        else if (ref.size() > 1 && ref[0] == '#') {
          const bool hex = ref[1] == 'x' || ref[1] == 'X';
          char32_t v = 0;
          // At least one digit must follow "#" or "#x": "#x41" reads 4, then 1, giving 0x41, while
          // "#12a" stops at 'a' and is kept as written.
          bool digits = ref.size() > (hex ? 2u : 1u);
          for (std::size_t k = hex ? 2 : 1; k < ref.size() && digits; ++k) {
            const char d = Lower(ref[k]);
            if (d >= '0' && d <= '9') v = v * (hex ? 16 : 10) + static_cast<char32_t>(d - '0');
            else if (hex && d >= 'a' && d <= 'f') v = v * 16 + static_cast<char32_t>(d - 'a' + 10);
            else digits = false;
            // Stopping once past U+10FFFF also keeps `v` from overflowing on a long run of digits.
            if (v > 0x10FFFF) digits = false;
          }
          // Zero and surrogate code points leave `value` at 0, so the reference stays in the text
          // literally.
          if (digits && v > 0 && !(v >= 0xD800 && v <= 0xDFFF)) value = v;
        }
        if (value) {
          AppendUtf8(out, value);
          i = semi + 1;
          continue;
        }
      }
    }
    out += c;
    ++i;
  }
  return out;
}

// A decimal digit, ASCII or full-width: its value; -1 for anything else. `size` is its
// length in bytes.
int DigitAt(std::string_view text, std::size_t at, std::size_t& size) {
  if (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    size = 1;
    return text[at] - '0';
  }
  // U+FF10 … U+FF19: EF BC 90 … EF BC 99
  if (at + 2 < text.size() && static_cast<unsigned char>(text[at]) == 0xEF &&
      static_cast<unsigned char>(text[at + 1]) == 0xBC) {
    // Reached only when the first two bytes are EF BC and all three lie inside the text; the third
    // byte gives the digit, e.g. 0x93 is 3.
    const auto third = static_cast<unsigned char>(text[at + 2]);
    if (third >= 0x90 && third <= 0x99) {
      size = 3;
      return third - 0x90;
    }
  }
  return -1;
}

// Blanks between a label and its number: ASCII, full-width and no-break spaces.
std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  for (;;) {
    // Blanks of any kind may follow one another in any order; the full-width space is 3 bytes and
    // the no-break space 2 in UTF-8.
    if (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    else if (text.substr(at).starts_with("\u3000")) at += 3;
    else if (text.substr(at).starts_with("\u00A0")) at += 2;
    else return at;
  }
}

}  // namespace

std::vector<store::SeenThread> ListedThreads(std::string_view page,
                                             std::string_view board_base_url) {
  // The map merges links to the same thread; `order` keeps their first appearance, which the map's
  // own key order would lose.
  std::map<board::ThreadKey, store::SeenThread> found;
  std::vector<board::ThreadKey> order;
  for (std::size_t at = FindNoCase(page, "href", 0); at != std::string_view::npos;
       at = FindNoCase(page, "href", at + 4)) {
    // Only "href" followed, after optional blanks, by '=' counts; "hreflang" or a bare word in the
    // text is skipped.
    std::size_t p = at + 4;
    while (p < page.size() && (page[p] == ' ' || page[p] == '\t' || page[p] == '\n')) ++p;
    if (p >= page.size() || page[p] != '=') continue;
    ++p;
    while (p < page.size() && (page[p] == ' ' || page[p] == '\t' || page[p] == '\n')) ++p;
    if (p >= page.size()) break;
    std::size_t end;
    // A quoted value runs to its matching quote; an unquoted one runs to the first blank or '>'.
    if (page[p] == '"' || page[p] == '\'') {
      end = page.find(page[p], p + 1);
      ++p;
    } else {
      end = page.find_first_of(" \t\n>", p);
    }
    // A value that never ends also ends the scan, since nothing after it can be read as a link.
    if (end == std::string_view::npos) break;
    // The value is decoded so that "&amp;" in an address compares as '&'.
    const std::string href = HtmlText(page.substr(p, end - p));
    // Kept only when it yields a thread key and is a plain page address: no "_slink_", no
    // fragment, ending in ".html".
    const auto key = board::ThreadKey::FromListLink(href, board_base_url);
    if (!key || href.find("_slink_") != std::string::npos || href.find('#') != std::string::npos ||
        !href.ends_with(".html"))
      continue;
    // A "../" link becomes the board base followed by the rest, e.g. "../room/123456_50.html"
    // gives base + "room/123456_50.html"; the count is read from that address.
    const std::string absolute =
        href.starts_with("../") ? std::string(board_base_url) + href.substr(3) : href;
    const int count = board::ParseThreadAddress(absolute).shown_count;
    if (count <= 0) continue;
    // The link's text: up to the end of the element.
    std::string title;
    // The title is the text between the end of the opening tag and the next "</a"; when either is
    // missing it stays empty.
    const std::size_t open_end = page.find('>', end);
    const std::size_t close = FindNoCase(page, "</a", open_end == std::string_view::npos ? end : open_end);
    if (open_end != std::string_view::npos && close != std::string_view::npos)
      title = HtmlText(page.substr(open_end + 1, close - open_end - 1));
    while (!title.empty() && (title.back() == '\n' || title.back() == ' ')) title.pop_back();
    while (!title.empty() && (title.front() == '\n' || title.front() == ' ')) title.erase(0, 1);
    // A second link to the same thread keeps the first one's title and position and can only raise
    // the count.
    auto [it, added] = found.try_emplace(*key, store::SeenThread{*key, count, title});
    if (added) {
      order.push_back(*key);
    } else if (count > it->second.count) {
      it->second.count = count;
    }
  }
  std::vector<store::SeenThread> out;
  for (const auto& key : order) out.push_back(found.at(key));
  return out;
}

// Labels are looked for in the text HtmlText makes, so tags that break no line may surround the
// label and its number.
std::vector<PageComment> PageComments(std::string_view html) {
  static constexpr std::string_view kLabel = "投稿番号";
  const std::string text = HtmlText(html);
  struct Label {
    int no;
    std::size_t body;  // where its body starts
    std::size_t at;    // where the label starts
  };
  std::vector<Label> labels;
  for (std::size_t at = text.find(kLabel); at != std::string::npos;
       at = text.find(kLabel, at + kLabel.size())) {
    std::size_t p = SkipBlanks(text, at + kLabel.size());
    int no = 0, digits = 0;
    // At most six digits are read, ASCII and full-width mixed freely; a full-width space then "１２"
    // after the label gives 12.
    for (std::size_t size = 0; digits < 6; ++digits) {
      const int d = DigitAt(text, p, size);
      if (d < 0) break;
      no = no * 10 + d;
      p += size;
    }
    // A label with no number, or numbered 0, is ignored and does not end the previous comment's
    // body.
    if (digits == 0 || no == 0) continue;
    const std::size_t line_end = text.find('\n', p);
    // The body starts after the line holding the label; with no later newline it is empty.
    labels.push_back({no, line_end == std::string::npos ? text.size() : line_end + 1, at});
  }
  std::vector<PageComment> out;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const std::size_t end = i + 1 < labels.size() ? labels[i + 1].at : text.size();
    // When the next label sits on the same line, this body would start past `end`; clamping makes
    // it empty. E.g. labels 12 and 13 on one line: 12's body would start after that line, beyond
    // where 13 begins.
    const std::size_t from = std::min(labels[i].body, end);
    out.push_back({labels[i].no, text.substr(from, end - from)});
  }
  return out;
}

std::vector<int> RepliesTo(const std::vector<PageComment>& comments, const std::vector<int>& own,
                           int after) {
  std::vector<int> out;
  for (const PageComment& c : comments) {
    // Comments up to `after` and the reader's own are skipped, so quoting oneself never counts as
    // a reply.
    if (c.no <= after || std::find(own.begin(), own.end(), c.no) != own.end()) continue;
    // One anchor target found in `own` makes the comment a reply, however many match.
    bool reply = false;
    for (const reader::Anchor& anchor : reader::FindAnchors(c.text))
      for (const int target : anchor.targets)
        reply = reply || std::find(own.begin(), own.end(), target) != own.end();
    if (reply) out.push_back(c.no);
  }
  // Sorted and deduplicated, since a page may hold the same comment number more than once.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Each mark yields one match, in page order, even when no thread and comment follow it.
std::vector<SearchMatch> SearchMatches(std::string_view page) {
  static constexpr std::string_view kMark = "●";
  std::vector<SearchMatch> out;
  for (std::size_t at = page.find(kMark); at != std::string_view::npos;
       at = page.find(kMark, at + kMark.size())) {
    SearchMatch match;
    // The fingerprint is taken from the mark to the page's end.
    match.fingerprint = AsLogged(Fingerprint(page.substr(at)));
    // Layout checked below: '[' at 0, six characters IsThreadNumber accepts at 1–6, '-' at 7, then
    // up to six digits from 8 and ']'. E.g. "[123456-78]": digits at 8 and 9 give 78, and rest[10]
    // is ']'.
    std::string_view rest = page.substr(at + kMark.size());
    if (rest.size() > 9 && rest[0] == '[' && board::IsThreadNumber(rest.substr(1, 6)) &&
        rest[7] == '-') {
      int comment = 0;
      std::size_t i = 8;
      for (; i < rest.size() && i < 14 && rest[i] >= '0' && rest[i] <= '9'; ++i)
        comment = comment * 10 + (rest[i] - '0');
      // No digit, or no ']' right after them, leaves thread empty and comment 0; a seventh digit
      // fails too, as the loop stops on it at index 14.
      if (i < rest.size() && rest[i] == ']' && i > 8) {
        match.thread = std::string(rest.substr(1, 6));
        match.comment = comment;
      }
    }
    out.push_back(std::move(match));
  }
  return out;
}

}  // namespace nobaru::monitor
