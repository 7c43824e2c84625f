/*
 * Turns saved-page and log-search data into text and small HTML pages for the window. Page wraps a
 * title and body in a fixed document and escapes nothing itself, while the builders here escape
 * each store value before putting it in. DateBound and DateStart turn a typed date into the two
 * forms the archive takes, and HitMarkup produces Pango markup for a label.
 */
#include "main_window/saved_pages.h"

#include <cstdio>

#include "core/html_escape.h"
#include "core/room_table.h"
#include "store/search_terms.h"

namespace nobaru::main_window {

namespace {

std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\"><title>" + title +
         "</title><style>body{font-family:sans-serif;font-size:14px;margin:12px}"
         "li{margin:4px 0}.when{color:#666;font-size:12px}</style></head><body>" +
         body + "</body></html>";
}

// Example: 13 December 2026 19:05 gives "2026/12/13 19:05".
std::string Minute(const DateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute);
  return text;
}

}  // namespace

std::string SavedCopyBar(const DateTime& saved) {
  return "ボードに接続できないため、" + Minute(saved) + " に保存したページを表示しています";
}

std::string PostingWaitsPage() {
  return Page("投稿はボードにつながってから",
              "<p>保存したページを表示しています。</p>"
              "<p>書き込みはボードに接続できるようになってからできます。"
              "上の「もう一度読み込む」でボードに問い合わせます。</p>");
}

std::string OfferedThreadsPage(const std::string& cause,
                               const std::vector<store::OfferedThread>& threads,
                               const std::string& board_base_url,
                               const std::string& previous_list_uri) {
  std::string body = "<h3>" + HtmlEscape(cause) + "</h3>";
  if (!previous_list_uri.empty())
    body += "<p><a href=\"" + HtmlEscape(previous_list_uri) + "\">前回のリストを表示する</a></p>";
  if (threads.empty()) {
    body += "<p>保存したスレッドはまだありません。</p>";
    return Page("保存したスレッド", body);
  }
  body += "<p>お気に入りと最近読んだスレッドです（保存したページを表示します）。</p><ul>";
  for (const store::OfferedThread& t : threads) {
    // A stored URL wins; else a known comment count gives the page URL for that count; else room
    // and number give board_base_url + "pelo/123.html" for room pelo, number 123.
    const std::string url =
        !t.url.empty() ? t.url
                       : (t.count > 0 ? t.key.PageUrl(board_base_url, t.count)
                                      : board_base_url + t.key.room + "/" + t.key.number + ".html");
    const std::string title = t.title.empty() ? "スレッド " + t.key.number : t.title;
    body += "<li>" + std::string(t.watched ? "★ " : "") + "<a href=\"" + HtmlEscape(url) + "\">" +
            HtmlEscape(title) + "</a> <span class=\"when\">" + HtmlEscape(RoomCaption(t.key.room));
    // A saved_at of 0 means no copy of the page is saved.
    if (t.saved_at > 0) body += "　" + Minute(LocalDateTime(t.saved_at)) + " に保存";
    else body += "　保存したページなし";
    body += "</span></li>";
  }
  body += "</ul>";
  return Page("保存したスレッド", body);
}

std::optional<std::int64_t> DateBound(const std::string& text, bool end) {
  int y = 0, m = 0, d = 0;
  char s1 = 0, s2 = 0, extra = 0;
  // The pattern allows leading blanks and then needs five fields. The trailing %c must find
  // nothing but blanks, so "2026/12/1x" reads six fields and is rejected.
  if (std::sscanf(text.c_str(), " %d%c%d%c%d %c", &y, &s1, &m, &s2, &d, &extra) != 5) return {};
  // Both separators must match: "2026/12-01" is rejected.
  if (s1 != s2 || (s1 != '/' && s1 != '-')) return {};
  if (y < 1990 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return {};
  // Example: 2026, 12 and 1 give 20261201, then 20261201000000, or 20261201235959 for an end.
  const std::int64_t day = (static_cast<std::int64_t>(y) * 100 + m) * 100 + d;
  return day * 1000000 + (end ? 235959 : 0);
}

std::optional<std::int64_t> DateStart(const std::string& text) {
  const std::optional<std::int64_t> bound = DateBound(text, false);
  if (!bound) return {};
  // Undoes the packing: 20261201000000 / 1000000 = 20261201, which splits into 2026, 12 and 1.
  const std::int64_t day = *bound / 1000000;
  DateTime t;
  t.year = static_cast<int>(day / 10000);
  t.month = static_cast<int>(day / 100 % 100);
  t.day = static_cast<int>(day % 100);
  return static_cast<std::int64_t>(LocalMoment(t));
}

std::string HitHeading(const store::CommentHit& hit) {
  std::string heading = RoomCaption(hit.key.room) + "　" +
                        (hit.title.empty() ? "スレッド " + hit.key.number : hit.title) + "　" +
                        std::to_string(hit.no) + "　" + hit.name;
  if (!hit.posted.empty()) heading += "　" + hit.posted;
  return heading;
}

std::string HitMarkup(const store::CommentHit& hit, const std::string& query) {
  std::string markup;
  for (const store::ContextLine& line :
       store::ContextLines(hit.text, store::SearchTerms(query))) {
    if (!markup.empty()) markup += "\n";
    std::size_t at = 0;
    for (const auto& [begin, end] : line.marks) {
      // A mark starting inside the previous one is skipped, so spans never nest. Example: "abcdef"
      // with marks (1,3), (2,4) and (4,5) gives a, span bc, d, span e, f.
      if (begin < at) continue;
      // Every piece is escaped, so the only markup left is the span tags.
      markup += HtmlEscape(line.text.substr(at, begin - at));
      markup += "<span background=\"#ffe066\" weight=\"bold\">" +
                HtmlEscape(line.text.substr(begin, end - begin)) + "</span>";
      at = end;
    }
    markup += HtmlEscape(line.text.substr(at));
  }
  return markup;
}

std::string ArchiveSizeText(const store::ArchiveSize& size) {
  if (!size.problem.empty()) return size.problem;
  char megabytes[32];
  // Bytes are divided by 1048576 and shown to one decimal, so 4404019 bytes give "4.2 MB"; the
  // counts are printed without digit grouping.
  std::snprintf(megabytes, sizeof megabytes, "%.1f MB",
                static_cast<double>(size.file_bytes) / (1024.0 * 1024.0));
  std::string text = "保存したページ " + std::to_string(size.pages) + " 件・コメント " +
                     std::to_string(size.comments) + " 件・" + megabytes;
  // An oldest of 0 leaves the date off.
  if (size.oldest > 0) {
    const DateTime t = LocalDateTime(size.oldest);
    char day[16];
    std::snprintf(day, sizeof day, "%04d/%02d/%02d", t.year, t.month, t.day);
    text += "（最も古いもの " + std::string(day) + "）";
  }
  return text;
}

std::string RoomCaption(const std::string& room) {
  for (const Room& r : RoomTable)
    if (r.RoomKey == room) return std::string(r.RoomCaption);
  return room;
}

}  // namespace nobaru::main_window
