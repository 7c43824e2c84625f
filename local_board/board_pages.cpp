/*
 * Builds the board's HTML pages as UTF-8 strings: the top page, room lists, thread pages in
 * several layouts, single-comment link pages, search results and the posting forms. Pages share
 * Head and kTail, and room lists, search results and search problems go through MarkedPage, which
 * places the header marker and pads it so the list begins at a fixed character offset from that
 * marker. User text is escaped with HtmlEscape, and in list pages it also passes ListSafe, so it
 * cannot imitate the pieces the client looks for. Links are relative: room pages sit one folder
 * below the root, and the scripts sit under program/.
 */
#include "local_board/board_pages.h"

#include <algorithm>
#include <cstdio>

#include "core/cp932.h"
#include "core/failure.h"
#include "core/html_escape.h"
#include "core/room_table.h"

namespace nobaru::local_board {

using nobaru::HtmlEscape;
namespace {

constexpr std::string_view kBoardName = "Vorez Odedo";

// Opening markup for every page. The meta tag names Shift_JIS because the finished page is encoded
// to CP932 when sent. The title is escaped here, so callers pass raw text.
std::string Head(const std::string& title) {
  return "<html>\n<head>\n"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\n"
         "<title>" +
         HtmlEscape(title) + "</title>\n</head>\n<body bgcolor=\"#fffff0\" text=\"#222222\">\n";
}

constexpr std::string_view kTail = "</body>\n</html>\n";

// Display caption from RoomTable. A key the table does not know is shown as the key itself, so a
// store room missing from the table still renders.
std::string Caption(std::string_view key) {
  const int index = FindRoom(key);
  return index < 0 ? std::string(key) : std::string(RoomTable[index].RoomCaption);
}

// Header with the marker, padded so that the list starts exactly kHeaderSpan characters
// after the marker's first character.
std::string MarkedPage(const std::string& title, const std::string& nav, const std::string& list) {
  // The marker opens the bold header text, then comes the nav and the closing div; the span is
  // counted from the marker on, so the "<div ...><b>" added before it later does not count.
  std::string marked = std::string(kHeaderMarker) + "ネット</b>　" + nav + "</div>\n";
  // Worked example: a marked header of 40 characters gives used = 41, so 205 spaces are appended,
  // and with the final line break the list starts 40 + 205 + 1 = 246 characters after the marker's
  // first character.
  const std::size_t used = CharCount(marked) + 1;  // + the final line break
  // A header already longer than the span cannot be padded. OnBoard catches this Failure and
  // answers with a 500 message page.
  if (used > kHeaderSpan) throw Failure("page header too long: " + title);
  marked.append(kHeaderSpan - used, ' ');
  marked += '\n';
  return Head(title) + "<div class=\"head\"><b>" + marked + list + std::string(kTail);
}

// Replaces every occurrence and resumes after the inserted text, so a replacement that contains
// `from` is not rescanned. For example "../" becomes "..&#47;", and the search goes on after the
// ';'.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size()) {
    text.replace(p, from.size(), to);
  }
}

// User text in the list pages, which the client rewrites as raw text: written so that
// none of the pieces it looks for appears in it, yet it shows the same in a browser.
std::string ListSafe(std::string html) {
  // Each pattern below also appears in the board's own list markup. ThreadHref links start with
  // "../", list links carry target=, comments are labelled 投稿番号 and search hits open with ●.
  // Writing one character as a numeric reference breaks the byte pattern while a browser shows the
  // same text.
  ReplaceAll(html, "../", "..&#47;");
  ReplaceAll(html, "target=", "target&#61;");
  ReplaceAll(html, "投稿番号", "&#25237;稿番号");
  ReplaceAll(html, "●", "&#9679;");
  return html;
}

// Escapes first, so the <br> tags added here stay markup. Each newline becomes "<br>" plus a
// newline, which keeps one source line per message line.
std::string MessageHtml(const std::string& text) {
  std::string out;
  for (char c : HtmlEscape(text)) {
    if (c == '\n') {
      out += "<br>\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Only http and https addresses become links; any other url value is left off the page.
bool IsWebAddress(std::string_view url) {
  return url.starts_with("http://") || url.starts_with("https://");
}

// A bold name, wrapped in a mailto link when a mail address was given, then an [HP] link when the
// url is a web address. Each piece is escaped on its own.
std::string Poster(const Comment& c) {
  std::string name = "<b>" + HtmlEscape(c.name) + "</b>";
  if (!c.mail.empty()) name = "<a href=\"mailto:" + HtmlEscape(c.mail) + "\">" + name + "</a>";
  if (IsWebAddress(c.url)) name += " [<a href=\"" + HtmlEscape(c.url) + "\">HP</a>]";
  return name;
}

// Example: '7' gives 0x90 + 7 = 0x97, so the bytes are EF BC 97. Only '0' to '9' give a full-width
// digit.
std::string FullWidthDigit(char d) {
  // U+FF10 + d in UTF-8: EF BC 90..99
  return std::string("\xEF\xBC") + static_cast<char>(0x90 + (d - '0'));
}

std::string DayText(const Day& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", d.year, d.month, d.day);
  return buf;
}

// The board's own comment markup: a named anchor "c<number>" before the label paragraph, the
// poster and the stamp. On thread pages it adds a link to the comment's link page; LinkPage passes
// false because it is that page. The message follows in a blockquote.
std::string CommentBlock(const Thread& thread, const Comment& c, bool with_link) {
  std::string out = "<hr>\n<a name=\"c" + std::to_string(c.number) + "\"></a><p>投稿番号 " +
                    std::to_string(c.number) + "　" + Poster(c) + "　<small>" +
                    StampText(c.posted) + "</small>";
  if (with_link) {
    out += "　<a href=\"" + LinkPageName(thread, c.number) + "\">この発言へのリンク</a>";
  }
  return out + "</p>\n<blockquote>" + MessageHtml(c.msg) + "</blockquote>\n";
}

// Posts to ../program/comment.php3, which HandleComment serves. The field names match what
// ReadPost reads, and the hidden room_name and num say which thread gets the comment. The passwd
// field is sent but never read.
std::string CommentForm(const RoomData& room, const Thread& thread) {
  return "<hr>\n<form method=\"POST\" action=\"../program/comment.php3\">\n"
         "<input type=\"hidden\" name=\"room_name\" value=\"" +
         room.key + "\">\n<input type=\"hidden\" name=\"num\" value=\"" +
         ThreadNumberText(thread.number) +
         "\">\n<p><b>このスレッドに書き込む</b></p>\n"
         "<p>お名前 <input type=\"text\" name=\"name\" size=\"20\">　"
         "削除キー <input type=\"password\" name=\"passwd\" size=\"8\"></p>\n"
         "<p>メール <input type=\"text\" name=\"mail\" size=\"24\">　"
         "ホームページ <input type=\"text\" name=\"url\" size=\"30\"></p>\n"
         "<p><textarea name=\"msg\" cols=\"70\" rows=\"6\"></textarea></p>\n"
         "<p><input type=\"submit\" value=\"書き込む\"> <input type=\"reset\" "
         "value=\"リセット\"></p>\n"
         "</form>\n";
}

}  // namespace

// The comment count is part of the name, so a thread's link changes each time a comment is added.
// HandleRoomPath reads only the leading six digits and accepts anything after the underscore.
std::string ThreadHref(std::string_view room, const Thread& thread) {
  return "../" + std::string(room) + "/" + ThreadNumberText(thread.number) + "_" +
         std::to_string(thread.comments.size()) + ".html";
}

// Comment 3 is written as "_slink_000003.html" after the thread number text, the form
// HandleRoomPath parses back.
std::string LinkPageName(const Thread& thread, int comment) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "_slink_%06d.html", comment);
  return ThreadNumberText(thread.number) + buf;
}

// One table row per store room, in the store's order, giving its thread count, the newest comment
// stamp among its threads ("-" when it has none) and a link to the new-thread form.
std::string TopPage(const BoardStore& store, const std::string& search_help_url) {
  std::string out =
      Head(std::string(kBoardName) + " 掲示板") + "<h1>" + std::string(kBoardName) +
      " 掲示板</h1>\n<p>地元の話題をなんでも語り合う掲示板です。部屋を選んでください。</p>\n"
      "<table border=\"1\" cellpadding=\"4\" cellspacing=\"0\">\n"
      "<tr><th>部屋</th><th>スレッド数</th><th>最新の書き込み</th><th></th></tr>\n";
  for (const RoomData& room : store.Rooms()) {
    std::string latest = "-";
    for (const Thread& thread : room.threads) {
      // Stamps are compared as StampText strings, the same ordering RoomPage and Search use.
      const std::string stamp = StampText(thread.comments.back().posted);
      if (latest == "-" || stamp > latest) latest = stamp;
    }
    out += "<tr><td><a href=\"" + room.key + "/\">" + Caption(room.key) + "</a></td><td>" +
           std::to_string(room.threads.size()) + "</td><td>" + latest +
           "</td><td><a href=\"program/new_sl.php3?room_name=" + room.key +
           "\">新規スレッド</a></td></tr>\n";
  }
  // The help link points at the sites server, whose base the caller passes in.
  out +=
      "</table>\n<p><a href=\"" + HtmlEscape(search_help_url) + "\">書き込みを検索する</a></p>\n";
  return out + std::string(kTail);
}

std::string RoomPage(const RoomData& room, const std::string& extra) {
  const std::string caption = Caption(room.key);
  const std::string nav = "<b>" + caption +
                          "</b>　<a href=\"../\">トップへ</a>　<a "
                          "href=\"../program/new_sl.php3?room_name=" +
                          room.key + "\">新規スレッド作成</a>";
  // Most recently active threads first, as boards do.
  std::vector<const Thread*> order;
  // Pointers are sorted, so the room's own thread order is left untouched.
  for (const Thread& thread : room.threads) order.push_back(&thread);
  // Newest last comment first, compared as StampText strings. On equal stamps the higher thread
  // number comes first.
  std::stable_sort(order.begin(), order.end(), [](const Thread* a, const Thread* b) {
    const std::string ta = StampText(a->comments.back().posted),
                      tb = StampText(b->comments.back().posted);
    return ta != tb ? ta > tb : a->number > b->number;
  });
  std::string list = "<div class=\"list\">\n<p>" + caption + "のスレッド一覧（" +
                     std::to_string(order.size()) + "件）</p>\n<ul>\n";
  // Each link goes through ThreadHref and opens in a new window. The title is the only user text
  // here, and it is escaped and made list-safe.
  for (const Thread* thread : order) {
    list += "<li><a href=\"" + ThreadHref(room.key, *thread) + "\" target=\"_blank\">" +
            ListSafe(HtmlEscape(thread->title)) + "</a> (" +
            std::to_string(thread->comments.size()) + ") <small>" +
            StampText(thread->comments.back().posted) + "</small></li>\n";
  }
  // A room without threads still gets one list item, so the list is never empty.
  if (order.empty()) list += "<li>まだスレッドがありません。</li>\n";
  // `extra` goes in unescaped as the last items, before </ul>.
  list += extra + "</ul>\n</div>\n";
  return MarkedPage(caption + " - " + std::string(kBoardName), nav, list);
}

// Every layout shares the head, the title line with the thread number and comment count, and the
// closing comment form; only the comments differ.
std::string ThreadPage(const RoomData& room, const Thread& thread, ThreadMarkup markup) {
  const std::string caption = Caption(room.key);
  std::string out = Head(thread.title + " - " + caption) + "<p><a href=\"./\">" + caption +
                    "のスレッド一覧へ</a>　<a href=\"../\">トップへ</a></p>\n<h2>" +
                    HtmlEscape(thread.title) + "</h2>\n<p>スレッド番号 " +
                    ThreadNumberText(thread.number) + "　" +
                    std::to_string(thread.comments.size()) + "件のコメント</p>\n";
  switch (markup) {
    case ThreadMarkup::Board:
      for (const Comment& c : thread.comments) out += CommentBlock(thread, c, true);
      break;
    case ThreadMarkup::Table:
      out += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n";
      for (const Comment& c : thread.comments) {
        out += "<tr><td nowrap>投稿番号" + std::to_string(c.number) + "　" + Poster(c) +
               "<br><small>" + StampText(c.posted) + "</small></td><td>" + MessageHtml(c.msg) +
               "</td></tr>\n";
      }
      out += "</table>\n";
      break;
    case ThreadMarkup::Plain:
      // Full-width digits, and nothing but line breaks between comments.
      out += "<div>\n";
      for (const Comment& c : thread.comments) {
        std::string digits;
        // Example: comment 12 becomes two full-width digits, one for each character of "12".
        for (char d : std::to_string(c.number)) digits += FullWidthDigit(d);
        out += "投稿番号 " + digits + "　" + HtmlEscape(c.name) + "　" + StampText(c.posted) +
               "<br>\n" + MessageHtml(c.msg) + "<br><br>\n";
      }
      out += "</div>\n";
      break;
    case ThreadMarkup::Fields:
      out += "<dl>\n";
      for (const Comment& c : thread.comments) {
        out += "<dt>投稿番号 " + std::to_string(c.number) + " 名前：" + Poster(c) + " 投稿日：" +
               StampText(c.posted) + "</dt>\n<dd>" + MessageHtml(c.msg) + "</dd>\n";
      }
      out += "</dl>\n";
      break;
    case ThreadMarkup::Colons:
      for (const Comment& c : thread.comments) {
        // The number, poster and stamp are each separated by a space and a full-width colon.
        out += "<div class=\"post\"><div class=\"head\">" + std::to_string(c.number) + " ：" +
               Poster(c) + " ：" + StampText(c.posted) + "</div>\n<div class=\"body\">" +
               MessageHtml(c.msg) + "</div></div>\n";
      }
      break;
    case ThreadMarkup::Anchored:
      // A named anchor outside each label's paragraph, as older boards wrote them.
      for (const Comment& c : thread.comments) {
        // Unlike CommentBlock, this writes no link to the comment's link page.
        out += "<hr>\n<a name=\"c" + std::to_string(c.number) + "\"></a><p>投稿番号 " +
               std::to_string(c.number) + "　<b>" + Poster(c) + "</b>　<small>" + StampText(c.posted) +
               "</small></p>\n<blockquote>" + MessageHtml(c.msg) + "</blockquote>\n";
      }
      break;
  }
  return out + CommentForm(room, thread) + std::string(kTail);
}

// A page for one comment, served under the name LinkPageName gives. It lives in the room folder,
// so its link back to the whole thread uses the thread's file name without ThreadHref's "../room/"
// prefix.
std::string LinkPage(const RoomData& room, const Thread& thread, const Comment& comment) {
  std::string out = Head(thread.title + " - " + std::to_string(comment.number)) + "<h2>" +
                    HtmlEscape(thread.title) + "</h2>\n";
  out += CommentBlock(thread, comment, false);
  out += "<hr>\n<p><a href=\"" + ThreadNumberText(thread.number) + "_" +
         std::to_string(thread.comments.size()) + ".html\">スレッド全体を読む（" +
         std::to_string(thread.comments.size()) + "件）</a>　<a href=\"./\">" + Caption(room.key) +
         "のスレッド一覧へ</a></p>\n";
  return out + std::string(kTail);
}

std::string SearchPage(const SearchQuery& query, const std::vector<SearchHit>& hits) {
  std::string rooms;
  // Room captions in the query's order, joined by a middle dot.
  for (const std::string& key : query.rooms) rooms += (rooms.empty() ? "" : "・") + Caption(key);
  const std::string nav = "<b>検索結果</b>　<a href=\"../\">トップへ</a>";
  std::string words;
  // Keywords are joined by または under OR and by かつ under AND.
  for (const std::string& word : query.keywords) {
    words += (words.empty() ? "" : (query.any_keyword ? " または " : " かつ ")) +
             ListSafe(HtmlEscape(word));  // a typed "●" must not come before the first match
  }
  // The summary line shows rooms, the inclusive day range, any keywords and the hit count.
  std::string list = "<div class=\"list\">\n<p>" + rooms + "　" + DayText(query.begin) + " ～ " +
                     DayText(query.end) + (words.empty() ? "" : "　キーワード: " + words) + "　" +
                     std::to_string(hits.size()) + "件</p>\n";
  if (hits.empty()) list += "<p>該当する書き込みはありません。</p>\n";
  // Each hit opens with "●[thread-comment]", the leader ListSafe keeps out of user text. The
  // thread title, the poster name and the message are each escaped and made list-safe.
  for (const SearchHit& hit : hits) {
    list += "<p>●[" + ThreadNumberText(hit.thread->number) + "-" +
            std::to_string(hit.comment->number) + "] <a href=\"" +
            ThreadHref(hit.room->key, *hit.thread) + "\" target=\"_blank\">" +
            ListSafe(HtmlEscape(hit.thread->title)) + "</a>　" + Caption(hit.room->key) + "　" +
            ListSafe(HtmlEscape(hit.comment->name)) + "　<small>" + StampText(hit.comment->posted) +
            "</small><br>\n" + ListSafe(MessageHtml(hit.comment->msg)) + "</p>\n";
  }
  list += "</div>\n";
  return MarkedPage("検索結果 - " + std::string(kBoardName), nav, list);
}

// The problem text comes from ParseSearchQuery and is escaped here.
std::string SearchProblemPage(const std::string& problem) {
  const std::string nav = "<b>検索</b>　<a href=\"../\">トップへ</a>";
  const std::string list = "<div class=\"list\">\n<p><b>検索できませんでした。</b></p>\n<p>" +
                           HtmlEscape(problem) + "</p>\n</div>\n";
  return MarkedPage("検索エラー - " + std::string(kBoardName), nav, list);
}

// Served at /program/new_sl.php3, so the relative action posts back to the same script, and "../"
// climbs to the root before entering the room folder. Field names match ReadPost, with title added
// for the new thread.
std::string NewThreadForm(const RoomData& room) {
  const std::string caption = Caption(room.key);
  return Head("新規スレッド作成 - " + caption) + "<h2>" + caption +
         "に新しいスレッドを作る</h2>\n"
         "<form method=\"POST\" action=\"new_sl.php3\">\n"
         "<input type=\"hidden\" name=\"room_name\" value=\"" +
         room.key +
         "\">\n<table>\n"
         "<tr><td>タイトル</td><td><input type=\"text\" name=\"title\" size=\"50\"></td></tr>\n"
         "<tr><td>お名前</td><td><input type=\"text\" name=\"name\" size=\"20\"></td></tr>\n"
         "<tr><td>削除キー</td><td><input type=\"password\" name=\"passwd\" size=\"8\"></td></tr>\n"
         "<tr><td>メール</td><td><input type=\"text\" name=\"mail\" size=\"30\"></td></tr>\n"
         "<tr><td>ホームページ</td><td><input type=\"text\" name=\"url\" size=\"40\"></td></tr>\n"
         "<tr><td>本文</td><td><textarea name=\"msg\" cols=\"60\" "
         "rows=\"8\"></textarea></td></tr>\n"
         "</table>\n<p><input type=\"submit\" value=\"スレッドを作成する\"> "
         "<input type=\"reset\" value=\"リセット\"></p>\n</form>\n"
         "<p><a href=\"../" +
         room.key + "/\">" + caption + "のスレッド一覧へ戻る</a></p>\n" + std::string(kTail);
}

// Newlines in the text become line breaks. The link is written only when href is not empty, and
// both href and link text are escaped.
std::string MessagePage(const std::string& title, const std::string& text, const std::string& href,
                        const std::string& link_text) {
  std::string out =
      Head(title) + "<h2>" + HtmlEscape(title) + "</h2>\n<p>" + MessageHtml(text) + "</p>\n";
  if (!href.empty()) {
    out += "<p><a href=\"" + HtmlEscape(href) + "\">" + HtmlEscape(link_text) + "</a></p>\n";
  }
  return out + std::string(kTail);
}

}  // namespace nobaru::local_board
