// The local board as the client sees it: real HTTP to the real program.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/cp932.h"
#include "local_board/tests/board_client.h"
#include "tests/support/board_process.h"

namespace nobaru::board_test {
namespace {

using nobaru::testing::BoardProcess;

// The rooms that the room-by-room loops walk. Each room's list page must parse into thread links,
// and the first test asserts at least three links per room.
const std::vector<std::string> kRooms = {"pelo", "oruki", "zabegata", "kunedo", "tabeno", "rimaso"};

// The client's cut: from character e + 246 on, e being the 1-based position of the marker.
std::string ClientCut(const std::string& page) {
  const std::u32string text = Utf8ToU32(page);
  const std::size_t e = text.find(Utf8ToU32("リマ熱"));
  // Without the marker there is no cut. The empty string then fails every starts_with check that
  // follows, instead of the search running on past the end.
  if (e == std::u32string::npos) return "";
  // find gives a 0-based index, so a marker at index 10 starts the cut at index 256. A page with
  // fewer characters than that makes substr throw std::out_of_range.
  return U32ToUtf8(text.substr(e + 246));
}

// The monitor's fingerprint: 20 characters from the first "●".
std::string Fingerprint(const std::string& page) {
  const std::u32string text = Utf8ToU32(page);
  // The position is counted in code points, not UTF-8 bytes, so "20 characters" means 20 whole
  // characters.
  std::size_t p = text.find(U'●');
  // With no "●" the fingerprint is the page's first 20 characters. substr clamps, so a shorter
  // page gives a shorter string rather than throwing.
  if (p == std::u32string::npos) p = 0;
  return U32ToUtf8(text.substr(p, 20));
}

std::string TodayQuery(const std::string& room, const std::string& extra = "") {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char date[128];
  // The "before" and "after" dates are both set to today's local date, zero-padded as the search
  // form sends them. The window is therefore a single day.
  std::snprintf(date, sizeof date, "&by=%04d&bm=%02d&bd=%02d&ay=%04d&am=%02d&ad=%02d",
                tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday);
  // extra is pasted into kwd unencoded, so callers pass it already percent-encoded (PercentCp932)
  // or as raw query bytes.
  return "program/search_exec.php3?room_name=" + room + "&room_name_" + room +
         "=ON&all_text=&kwd=" + extra + "&method=AND&days=3&date2=1" + date;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search restarts one byte after each hit, so overlapping matches are counted: Count("aaa",
  // "aa") is 2.
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// One thread link from a list page: the room directory, the six-digit thread number kept as text
// with its leading zeros, and the comment count embedded in the file name.
struct ThreadLink {
  std::string room, number;
  int count = 0;
};

std::vector<ThreadLink> ThreadLinks(const std::string& page) {
  // The link must be relative ("../room/"), six digits, an underscore, a decimal count and
  // target="_blank" exactly. A link written in any other form is silently not collected.
  static const std::regex link(R"(<a href="\.\./([a-z]+)/(\d{6})_(\d+)\.html" target="_blank">)");
  std::vector<ThreadLink> links;
  for (std::sregex_iterator it(page.begin(), page.end(), link), end; it != end; ++it) {
    links.push_back({(*it)[1], (*it)[2], std::stoi((*it)[3])});
  }
  return links;
}

// gtest builds a fresh fixture for each TEST_F, so each test gets its own board and client. State
// changed by posts or switches does not carry into the next test.
class BoardTest : public ::testing::Test {
 protected:
  std::string Board(const std::string& rest) const { return board.BoardUrl() + rest; }
  std::string Sites(const std::string& rest) const { return board.SitesUrl() + rest; }

  // Comment fields as the client's form sends them.
  static std::map<std::string, std::string> CommentFields(const std::string& room,
                                                          const std::string& num,
                                                          const std::string& msg) {
    return {{"room_name", room}, {"num", num}, {"msg", msg}, {"name", "テスト太郎"},
            {"passwd", "pw"},    {"mail", ""}, {"url", ""}};
  }

  // Declared before client, so it is constructed first and destroyed last.
  BoardProcess board;
  Client client;
};

// Checks every served page's headers, meta tag and encoding first. It then checks that list pages
// and search results place their list exactly where ClientCut lands.
TEST_F(BoardTest, EveryPageIsShiftJisAndListPagesCutWhereTheClientExpects) {
  std::vector<std::string> pages = {Board(""), Board(TodayQuery("kunedo")),
                                    Board("program/new_sl.php3?room_name=kunedo")};
  for (const std::string& room : kRooms) pages.push_back(Board(room + "/"));
  for (const char* page : {"home/wb2_default.htm", "home/wait_kune.htm", "home/index2.htm",
                           "home/chat.htm", "home/white.htm", "help/index.htm", "help/index2.htm",
                           "searchhelp/search.htm", "searchhelp/white.htm", "radio/", "show/",
                           "system/mrcamlink/index.cgi?action=listview&cate=8_2"}) {
    pages.push_back(Sites(page));
    // The sites base must not lie under the board base; otherwise site pages would also match the
    // board's request log and 500 switch.
    EXPECT_EQ(Sites(page).find(board.BoardUrl()), std::string::npos);
  }
  for (const std::string& url : pages) {
    SCOPED_TRACE(url);
    const Reply reply = client.Get(url);
    ASSERT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.content_type, "text/html; charset=Shift_JIS");
    EXPECT_NE(reply.text.find("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                              "charset=Shift_JIS\">"),
              std::string::npos);
    // Per the failure message, these bytes in the decoded text mean the body did not decode as
    // CP932.
    EXPECT_EQ(reply.text.find("\xEF\xBF\xBD"), std::string::npos) << "not valid CP932";
  }

  for (const std::string& room : kRooms) {
    SCOPED_TRACE(room);
    const std::string cut = ClientCut(client.Get(Board(room + "/")).text);
    // Only the first 80 characters are printed on failure, to show where the cut landed.
    ASSERT_TRUE(cut.starts_with("<div class=\"list\">")) << cut.substr(0, 80);
    const auto links = ThreadLinks(cut);
    // The seed must give each room at least three threads for this test to pass.
    ASSERT_GE(links.size(), 3u);
    EXPECT_NE(cut.find("<small>"), std::string::npos);
    // The count in the link is the thread's comment count.
    const ThreadLink& first = links.front();
    EXPECT_EQ(first.room, room);
    const Reply thread =
        client.Get(Board(room + "/" + first.number + "_" + std::to_string(first.count) + ".html"));
    // The count in the link must equal the number of "投稿番号 " headings on that thread page, one per
    // comment.
    EXPECT_EQ(Count(thread.text, "投稿番号 "), static_cast<std::size_t>(first.count));
  }

  const std::string search = client.Get(Board(TodayQuery("kunedo"))).text;
  const std::string cut = ClientCut(search);
  ASSERT_TRUE(cut.starts_with("<div class=\"list\">")) << cut.substr(0, 80);
  // This depends on the seed having a post dated today in kunedo. Without one, the day-long window
  // from TodayQuery finds nothing.
  EXPECT_NE(cut.find("●"), std::string::npos) << "seed has something today";
  EXPECT_EQ(ThreadLinks(cut).front().room, "kunedo");
  // The search help's form goes to this board's script.
  EXPECT_NE(client.Get(Sites("searchhelp/search.htm"))
                .text.find("action=\"" + Board("program/search_exec.php3") + "\""),
            std::string::npos);
}

// Addresses after the number are lenient (".html", "_1.html", any "_…" suffix), but anything else
// after the six digits is a 404, and so is the right number in the wrong room.
TEST_F(BoardTest, ThreadAddressesAndTheLinkPageRoundTrip) {
  const auto links = ThreadLinks(client.Get(Board("tabeno/")).text);
  ASSERT_FALSE(links.empty());
  const std::string base = Board("tabeno/" + links[0].number);
  for (const std::string& suffix :
       {std::string(".html"), std::string("_1.html"), std::string("_whatever.html")}) {
    const Reply reply = client.Get(base + suffix);
    EXPECT_EQ(reply.status, 200u) << suffix;
    EXPECT_NE(reply.text.find("投稿番号 1"), std::string::npos) << suffix;
  }
  EXPECT_EQ(client.Get(base + "x.html").status, 404u);
  EXPECT_EQ(client.Get(Board("kunedo/" + links[0].number + ".html")).status, 404u)
      << "a thread lives in its own room";

  const std::string page = client.Get(base + ".html").text;
  // An immediately invoked lambda lets the match be const. The smatch holds iterators into page,
  // so page must outlive found.
  const std::smatch found = [&] {
    std::smatch m;
    std::regex_search(page, m, std::regex(R"(href="(\d{6}_slink[^"]*)\")"));
    return m;
  }();
  ASSERT_FALSE(found.empty());
  const std::string slink = Board("tabeno/" + found[1].str());
  const Reply link_page = client.Get(slink);
  ASSERT_EQ(link_page.status, 200u);
  EXPECT_NE(link_page.text.find("投稿番号"), std::string::npos);
  // The copy tool: cut before "_slink", keep the seven characters after it, add ".html".
  const std::size_t p = slink.find("_slink");
  // 6 is the length of "_slink". substr clamps, so if fewer than seven characters follow, the copy
  // keeps what there is before adding ".html".
  const std::string copied = slink.substr(0, p) + slink.substr(p + 6, 7) + ".html";
  const Reply thread = client.Get(copied);
  EXPECT_EQ(thread.status, 200u) << copied;
  EXPECT_NE(thread.text.find("投稿番号"), std::string::npos);
}

TEST_F(BoardTest, PostedCommentShowsInThreadCountAndSearch) {
  const ThreadLink before = ThreadLinks(client.Get(Board("kunedo/")).text).back();
  // This mixes markup to escape, a CRLF line break and characters outside the basic JIS set that
  // CP932 still encodes. All of them must survive the round trip.
  const std::string msg = "髙橋さんの話<script>alert(1)</script>\r\n二行目 ①";
  const Reply posted = client.Post(Board("program/comment.php3"),
                                   FormEncode(CommentFields("kunedo", before.number, msg)));
  ASSERT_EQ(posted.status, 200u) << posted.text;
  EXPECT_EQ(posted.content_type, "text/html; charset=Shift_JIS");

  const Reply thread = client.Get(Board("kunedo/" + before.number + "_1.html"));
  // Exactly one comment is added: the heading count goes from the link's count to that count plus
  // one.
  EXPECT_EQ(Count(thread.text, "投稿番号 "), static_cast<std::size_t>(before.count + 1));
  // Angle brackets come back as entities and the CRLF becomes "<br>" plus a single "\n".
  EXPECT_NE(thread.text.find("髙橋さんの話&lt;script&gt;alert(1)&lt;/script&gt;<br>\n二行目 ①"),
            std::string::npos);
  EXPECT_EQ(thread.text.find("<script>"), std::string::npos);
  EXPECT_NE(thread.text.find("テスト太郎"), std::string::npos);

  const auto after = ThreadLinks(client.Get(Board("kunedo/")).text);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.front().number, before.number) << "the thread moves to the top";
  EXPECT_EQ(after.front().count, before.count + 1);

  const std::string search = client.Get(Board(TodayQuery("kunedo"))).text;
  // The fingerprint starts with "●[number-count]", so a new post changes the first 20 characters
  // the monitor compares.
  EXPECT_TRUE(Fingerprint(search).starts_with("●[" + before.number + "-" +
                                              std::to_string(before.count + 1) + "]"))
      << Fingerprint(search);
  EXPECT_NE(search.find("../kunedo/" + before.number + "_" + std::to_string(before.count + 1) +
                        ".html\" target=\"_blank\""),
            std::string::npos);
  // The keyword is CP932 percent-encoded, as the search form sends it.
  EXPECT_NE(client.Get(Board(TodayQuery("kunedo", PercentCp932("髙橋")))).text.find("●"),
            std::string::npos);
  // Control cases: a word that was never posted, and the same word searched in another room, must
  // both find no hits.
  EXPECT_EQ(client.Get(Board(TodayQuery("kunedo", PercentCp932("存在しない言葉")))).text.find("●"),
            std::string::npos);
  EXPECT_EQ(client.Get(Board(TodayQuery("pelo", PercentCp932("髙橋")))).text.find("●"),
            std::string::npos);
}

TEST_F(BoardTest, CharactersOutsideShiftJisArriveAsReferencesAndShowAsTyped) {
  const ThreadLink thread = ThreadLinks(client.Get(Board("zabegata/")).text).front();
  // The body holds references in decimal and hex form, plus three that are no character: a zero, a
  // number the page does not accept as a character, and one with no closing semicolon.
  auto fields = CommentFields("zabegata", thread.number, "a&#9731;b &#x1F600; &#0; &#55296; &#12");
  fields["name"] = "&#134071;田";
  ASSERT_EQ(client.Post(Board("program/comment.php3"), FormEncode(fields)).status, 200u);
  // Pages are Shift_JIS too: such characters go out as references again, while what
  // was no character stays text.
  const std::string page = client.Get(Board("zabegata/" + thread.number + "_1.html")).text;
  EXPECT_NE(page.find("<b>&#134071;田</b>"), std::string::npos);
  // The hex reference comes back in decimal form (0x1F600 = 128512). The three rejected ones have
  // their "&" escaped, so they show as typed.
  EXPECT_NE(page.find("a&#9731;b &#128512; &amp;#0; &amp;#55296; &amp;#12"), std::string::npos);
}

TEST_F(BoardTest, UserTextCannotFakeWhatTheClientLooksForInListPages) {
  const ThreadLink thread = ThreadLinks(client.Get(Board("pelo/")).text).front();
  // The text carries each string the client or monitor scans for: the comment heading, the
  // fingerprint mark, a relative link, a target attribute and the cut marker.
  const std::string tricky = "投稿番号 9 ● ../x target=_top リマ熱";
  ASSERT_EQ(client
                .Post(Board("program/comment.php3"),
                      FormEncode(CommentFields("pelo", thread.number, tricky)))
                .status,
            200u);
  const std::string search = client.Get(Board(TodayQuery("pelo", PercentCp932("●")))).text;
  const std::string cut = ClientCut(search);
  // ClientCut uses the first marker it finds, so a marker echoed from the post ahead of the real
  // one would shift the cut and fail here.
  ASSERT_TRUE(cut.starts_with("<div class=\"list\">"));
  // The whole search page is checked, not just the cut. The heading must not appear even inside
  // the echoed post.
  EXPECT_EQ(search.find("投稿番号"), std::string::npos) << "would make the client build a form";
  EXPECT_TRUE(Fingerprint(search).starts_with("●[" + thread.number + "-"));
  // Every "../" or "target=" left in the cut must be the board's own markup. `target="_blank">` is
  // exactly 16 characters, which is why 16 are taken.
  const std::regex piece(R"(\.\./|target=)");
  for (std::sregex_iterator it(cut.begin(), cut.end(), piece), end; it != end; ++it) {
    const std::string after = cut.substr(it->position(), 16);
    EXPECT_TRUE(after.starts_with("../pelo/") || after == "target=\"_blank\">") << after;
  }
  EXPECT_NE(client.Get(Board("pelo/" + thread.number + ".html")).text.find("投稿番号 9 ● ../x"),
            std::string::npos)
      << "the thread itself shows the text as typed";
}

TEST_F(BoardTest, FingerprintChangesAfterAPostAndNotOtherwise) {
  for (const std::string& room : kRooms) {
    SCOPED_TRACE(room);
    const std::string first = Fingerprint(client.Get(Board(TodayQuery(room))).text);
    // Two requests with no post in between must give the same fingerprint, so the monitor sees no
    // false news.
    EXPECT_EQ(Fingerprint(client.Get(Board(TodayQuery(room))).text), first);
    EXPECT_TRUE(first.starts_with("●"));
    // CharCount counts characters, not bytes. The fingerprint must be full length, so the search
    // page must have at least 20 characters from the "●" on.
    EXPECT_EQ(CharCount(first), 20u);
    EXPECT_EQ(first.find('\n'), std::string::npos);

    const ThreadLink thread = ThreadLinks(client.Get(Board(room + "/")).text).front();
    ASSERT_EQ(client
                  .Post(Board("program/comment.php3"),
                        FormEncode(CommentFields(room, thread.number, "新着です")))
                  .status,
              200u);
    const std::string second = Fingerprint(client.Get(Board(TodayQuery(room))).text);
    EXPECT_NE(second, first);
    // A post in another room leaves this room's answer alone.
    const std::string other = room == "pelo" ? "oruki" : "pelo";
    // Any room other than the one under test works. pelo is the default, and oruki stands in when
    // the room is pelo.
    const ThreadLink elsewhere = ThreadLinks(client.Get(Board(other + "/")).text).front();
    // The status is not checked. The assertion below only needs this room's fingerprint to stay at
    // `second`.
    client.Post(Board("program/comment.php3"),
                FormEncode(CommentFields(other, elsewhere.number, "よそ")));
    EXPECT_EQ(Fingerprint(client.Get(Board(TodayQuery(room))).text), second);
  }
}

// Room, thread and search pages must honour If-None-Match, including lists of tags. Room and
// thread pages must also honour If-Modified-Since. A post must change all three.
TEST_F(BoardTest, PollablePagesAnswerNotModifiedUntilAPostChangesThem) {
  const ThreadLink thread = ThreadLinks(client.Get(Board("tabeno/")).text).front();
  const std::vector<std::string> pages = {Board("tabeno/"),
                                          Board("tabeno/" + thread.number + "_1.html"),
                                          Board(TodayQuery("tabeno"))};
  std::vector<Reply> first;
  for (const std::string& url : pages) {
    SCOPED_TRACE(url);
    first.push_back(client.Get(url));
    const Reply& page = first.back();
    ASSERT_EQ(page.status, 200u);
    ASSERT_TRUE(page.headers.contains("ETag"));
    const std::string etag = page.headers.at("ETag");
    const Reply again = client.Get(url, {{"If-None-Match", etag}});
    EXPECT_EQ(again.status, 304u);
    // A 304 carries no body but repeats the same ETag.
    EXPECT_TRUE(again.bytes.empty());
    EXPECT_EQ(again.headers.at("ETag"), etag);
    // A list matches if any tag in it matches. A list without the current tag is a full 200.
    EXPECT_EQ(client.Get(url, {{"If-None-Match", "\"other\", " + etag}}).status, 304u);
    EXPECT_EQ(client.Get(url, {{"If-None-Match", "\"other\""}}).status, 200u);
  }
  // Room and thread pages say when they last changed; without an ETag that decides.
  for (std::size_t i = 0; i < 2; ++i) {
    // Only indices 0 and 1 (room and thread) are checked here, so the order of `pages` matters:
    // the search page stays third.
    SCOPED_TRACE(pages[i]);
    ASSERT_TRUE(first[i].headers.contains("Last-Modified"));
    EXPECT_EQ(client.Get(pages[i], {{"If-Modified-Since", first[i].headers.at("Last-Modified")}})
                  .status,
              304u);
    EXPECT_EQ(client.Get(pages[i], {{"If-Modified-Since", "Sat, 01 Jan 2000 00:00:00 GMT"}})
                  .status,
              200u);
  }

  // After a post, the stored ETags in `first` are stale, so a conditional GET with them must
  // return a full page with a new tag.
  ASSERT_EQ(client
                .Post(Board("program/comment.php3"),
                      FormEncode(CommentFields("tabeno", thread.number, "変わりました")))
                .status,
            200u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(pages[i]);
    const Reply after = client.Get(pages[i], {{"If-None-Match", first[i].headers.at("ETag")}});
    EXPECT_EQ(after.status, 200u);
    EXPECT_NE(after.headers.at("ETag"), first[i].headers.at("ETag"));
    EXPECT_NE(after.text.find("tabeno"), std::string::npos);
  }
}

// Each malformed post must get a Shift_JIS error page with its own status and leave room and
// thread pages byte-identical. Broken searches must still give a readable page.
TEST_F(BoardTest, BadRequestsAnswerErrorsAndStoreNothing) {
  const ThreadLink thread = ThreadLinks(client.Get(Board("oruki/")).text).front();
  const std::string thread_url = Board("oruki/" + thread.number + ".html");
  const std::string room_before = client.Get(Board("oruki/")).text;
  const std::string thread_before = client.Get(thread_url).text;

  struct Case {
    const char* what;
    std::map<std::string, std::string> fields;
    guint status;
  };
  auto fields = CommentFields("oruki", thread.number, "本文");
  // This sets the field to a value (empty by default) rather than deleting it. "no name" therefore
  // sends an empty name, not a missing one.
  auto without = [&](const char* key, const std::string& value = "") {
    auto copy = fields;
    copy[key] = value;
    return copy;
  };
  // The full-width space in "blank name" must count as blank. The room name is case-sensitive. The
  // 70 KiB message (71680 bytes) must be rejected with 413.
  const std::vector<Case> cases = {
      {"no name", without("name"), 400},
      {"blank name", without("name", "　 "), 400},
      {"no message", without("msg"), 400},
      {"unknown room", without("room_name", "nosuch"), 404},
      {"room of another case", without("room_name", "Oruki"), 404},
      {"unknown thread", without("num", "999999"), 404},
      {"thread of another room", without("room_name", "pelo"), 404},
      {"thread number not a number", without("num", "abc"), 404},
      {"oversized", without("msg", std::string(70 * 1024, 'a')), 413},
  };
  // Every error page, whatever its status, must contain "書き込み".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reply reply = client.Post(Board("program/comment.php3"), FormEncode(c.fields));
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.content_type, "text/html; charset=Shift_JIS");
    EXPECT_NE(reply.text.find("書き込み"), std::string::npos) << reply.text;
  }
  // The comment script accepts only POST; a GET gets 405.
  EXPECT_EQ(client.Get(Board("program/comment.php3")).status, 405u);
  EXPECT_EQ(client
                .Post(Board("program/new_sl.php3"),
                      FormEncode({{"room_name", "oruki"}, {"name", "a"}, {"msg", "b"}}))
                .status,
            400u)
      << "a thread needs a title";
  // The pages are compared byte for byte, so nothing from any bad request may have reached
  // storage.
  EXPECT_EQ(client.Get(thread_url).text, thread_before);
  EXPECT_EQ(client.Get(Board("oruki/")).text, room_before);

  // Searches the script cannot run answer a readable page, and the board keeps going.
  for (const std::string query :
       {"program/search_exec.php3?&all_text=&kwd=&method=AND&days=3&date2=1&by=2024&bm=01&bd="
        "01&ay=2024&am=01&ad=02",
        "program/search_exec.php3?room_name=kunedo&room_name_kunedo=ON&all_text=&kwd=&method="
        "AND&days=3&date2=1&by=2001&bm=1/&bd=&ay=2024&am=01&ad=02",
        "program/search_exec.php3?room_name=kunedo&date2=1&by=2024&bm=02&bd=30&ay=x&am=&ad=",
        "program/search_exec.php3"}) {
    // The page must contain the cut marker for ClientCut to reach the error text at all.
    SCOPED_TRACE(query);
    const Reply reply = client.Get(Board(query));
    // Either 200 or 400 is accepted; the readable message after the cut is what the client depends
    // on.
    EXPECT_TRUE(reply.status == 200u || reply.status == 400u);
    EXPECT_NE(ClientCut(reply.text).find("検索できませんでした"), std::string::npos);
  }
  EXPECT_EQ(client.Get(Board("nosuch/")).status, 404u);
  EXPECT_EQ(client.Get(Board("program/new_sl.php3?room_name=nosuch")).status, 404u);
  EXPECT_EQ(client.Get(Board("oruki/")).status, 200u);
}

// A new thread gets the number one above the highest across all rooms, not just rimaso. Its title
// is escaped, and it shows first in the room list.
TEST_F(BoardTest, NewThreadFormCreatesTheNextThread) {
  const Reply form = client.Get(Board("program/new_sl.php3?room_name=rimaso"));
  ASSERT_EQ(form.status, 200u);
  EXPECT_EQ(form.text.find("投稿番号"), std::string::npos) << "not a thread page";
  EXPECT_NE(form.text.find("name=\"title\""), std::string::npos);

  // Every room's list is scanned, because thread numbers are expected to be unique across the
  // whole board.
  int highest = 0;
  for (const std::string& room : kRooms) {
    for (const ThreadLink& link : ThreadLinks(client.Get(Board(room + "/")).text)) {
      highest = std::max(highest, std::stoi(link.number));
    }
  }
  const Reply made =
      client.Post(Board("program/new_sl.php3"), FormEncode({{"room_name", "rimaso"},
                                                            {"title", "冬の \"イベント\" 情報"},
                                                            {"name", "はなこ"},
                                                            {"msg", "雪まつりの日程が出ました。"},
                                                            {"passwd", "x"},
                                                            {"mail", ""},
                                                            {"url", ""}}));
  ASSERT_EQ(made.status, 200u) << made.text;
  char expected[32];
  // With a highest number of 41 this gives "../rimaso/000042_1.html".
  std::snprintf(expected, sizeof expected, "../rimaso/%06d_1.html", highest + 1);
  ASSERT_NE(made.text.find(expected), std::string::npos) << made.text;

  // substr(3) drops "../". substr(10, 6) skips the ten characters of "../rimaso/" to get "000042".
  const Reply thread = client.Get(Board(std::string(expected).substr(3)));
  EXPECT_EQ(thread.status, 200u);
  EXPECT_NE(thread.text.find("冬の &quot;イベント&quot; 情報"), std::string::npos);
  EXPECT_NE(thread.text.find("投稿番号 1"), std::string::npos);
  EXPECT_EQ(ThreadLinks(client.Get(Board("rimaso/")).text).front().number,
            std::string(expected).substr(10, 6));
}

TEST_F(BoardTest, CameraToggleDecidesTheSixCharactersBeforeTheName) {
  const auto six = [&] {
    const std::u32string page =
        Utf8ToU32(client.Get(Sites("system/mrcamlink/index.cgi?action=listview&cate=8_2")).text);
    const std::size_t p = page.find(Utf8ToU32("ぴよけらライブ"));  // 0-based: the client's p - 1
    // p < 11 is rejected, because p - 11 would wrap around in size_t. The six characters are those
    // at p-11 through p-6.
    if (p == std::u32string::npos || p < 11) return std::string();
    return U32ToUtf8(page.substr(p - 11, 6));
  };
  // The toggle starts off, and POSTs to control/camera flip it at run time. Any state other than
  // on or off gets 400.
  EXPECT_NE(six(), "_blank") << "off at start";
  EXPECT_EQ(client.Send("POST", Sites("control/camera?state=on")).status, 200u);
  EXPECT_EQ(six(), "_blank");
  EXPECT_EQ(client.Send("POST", Sites("control/camera?state=off")).status, 200u);
  EXPECT_NE(six(), "_blank");
  EXPECT_EQ(client.Send("POST", Sites("control/camera?state=maybe")).status, 400u);

  // A second board started with "--camera on" runs alongside the fixture's board and shows the
  // link opening in a new window from the start.
  BoardProcess started_on({"--camera", "on"});
  const Reply page =
      client.Get(started_on.SitesUrl() + "system/mrcamlink/index.cgi?action=listview&cate=8_2");
  EXPECT_NE(page.text.find("target=\"_blank\"><b>ぴよけらライブ"), std::string::npos);
}

// The log records only board requests made after it was cleared. Each line is the method and
// path-and-query as received, with percent-encoding kept and no body.
TEST_F(BoardTest, RequestLogShowsWhatTheBoardWasAskedExactly) {
  client.Get(Board("kunedo/"));
  // Clearing drops the GET made just before, so the expected log holds exactly the two requests
  // below.
  EXPECT_EQ(client.Get(Sites("control/requests?clear=1")).status, 200u);
  // The keyword is raw query bytes, percent-escapes and "+" included. The log must repeat them
  // without decoding them.
  const std::string query = TodayQuery("kunedo", "%82%A0+x");
  client.Get(Board(query));
  client.Post(Board("program/comment.php3"), "room_name=kunedo");
  client.Get(Sites("help/index.htm"));  // the sites are not the board
  const Reply log = client.Get(Sites("control/requests"));
  EXPECT_EQ(log.content_type, "text/plain; charset=UTF-8");
  // The site page request is absent: only the board's requests are logged.
  EXPECT_EQ(log.bytes, "GET /" + query + "\nPOST /program/comment.php3\n");
}

// The markup switch changes only the layout: table, plain (with full-width numbers) and board must
// each show the same number of comments. An unknown style gets 400.
TEST_F(BoardTest, MarkupSwitchServesThreadPagesInAnotherLayoutOfTheSameComments) {
  const auto links = ThreadLinks(client.Get(Board("tabeno/")).text);
  ASSERT_FALSE(links.empty());
  const std::string url = Board("tabeno/" + links[0].number + "_1.html");
  const std::size_t comments = Count(client.Get(url).text, "投稿番号 ");
  ASSERT_GT(comments, 0u);
  // The switch is process-wide and stays in effect until changed, so the test sets it back to
  // "board" at the end.
  ASSERT_EQ(client.Get(Sites("control/markup?style=table")).status, 200u);
  const std::string table = client.Get(url).text;
  EXPECT_EQ(Count(table, "<tr><td nowrap>投稿番号"), comments);
  ASSERT_EQ(client.Get(Sites("control/markup?style=plain")).status, 200u);
  const std::string plain = client.Get(url).text;
  EXPECT_EQ(Count(plain, "投稿番号 "), comments);
  // Plain style writes comment numbers in full-width digits, so "投稿番号 １" must appear.
  EXPECT_NE(plain.find("投稿番号 １"), std::string::npos) << "full-width digits";
  EXPECT_EQ(client.Get(Sites("control/markup?style=bogus")).status, 400u);
  ASSERT_EQ(client.Get(Sites("control/markup?style=board")).status, 200u);
  EXPECT_EQ(Count(client.Get(url).text, "投稿番号 "), comments);
}

// The status switch affects only the board: code=500 fails its pages, code=hang leaves them
// unanswered, and code=ok restores them. An unknown code gets 400.
TEST_F(BoardTest, StatusSwitchMakesTheBoardFailOrHang) {
  ASSERT_EQ(client.Get(Sites("control/status?code=500")).status, 200u);
  EXPECT_EQ(client.Get(Board("kunedo/")).status, 500u);
  EXPECT_EQ(client.Get(Sites("help/index.htm")).status, 200u) << "the sites keep answering";

  ASSERT_EQ(client.Get(Sites("control/status?code=hang")).status, 200u);
  // A client built with 1, unlike the patient one built with 30, must report failure rather than a
  // status while the board hangs.
  Client impatient(1);
  EXPECT_TRUE(impatient.Get(Board("kunedo/")).failed);

  // A request still waiting when the switch is cleared gets an answer, not silence.
  client.Get(Sites("control/requests?clear=1"));
  Reply waited;
  std::thread waiter([&] {
    Client patient(30);
    waited = patient.Get(Board("kunedo/"));
  });
  // This polls every 20 ms, up to 500 times, until the log shows exactly the waiter's GET. The
  // switch is therefore cleared only after that request has reached the board.
  for (int i = 0; i < 500 && client.Get(Sites("control/requests")).bytes != "GET /kunedo/\n"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(client.Get(Sites("control/status?code=ok")).status, 200u);
  waiter.join();
  // A request held by the hang gets 503 once the switch is cleared.
  EXPECT_EQ(waited.status, 503u);
  EXPECT_EQ(client.Get(Board("kunedo/")).status, 200u);
  EXPECT_EQ(client.Get(Sites("control/status?code=bogus")).status, 400u);
}

// In stall mode the board sends the status line and half the page, then holds the rest until the
// switch is cleared. Afterwards the body must end exactly as an unstalled reply would.
TEST_F(BoardTest, StallSwitchSendsTheHeadAndHalfAPageThenHoldsTheRest) {
  const std::string whole = client.Get(Board("kunedo/")).bytes;
  ASSERT_GT(whole.size(), 100u);
  ASSERT_EQ(client.Get(Sites("control/status?code=stall")).status, 200u);

  // libsoup is used directly here because the body must be read in two pieces from one open
  // stream.
  SoupSession* session = soup_session_new_with_options("timeout", 30u, nullptr);
  SoupMessage* msg = soup_message_new("GET", Board("kunedo/").c_str());
  GError* error = nullptr;
  GInputStream* stream = soup_session_send(session, msg, nullptr, &error);
  ASSERT_NE(stream, nullptr) << (error ? error->message : "");
  EXPECT_EQ(soup_message_get_status(msg), 200u);
  // Half of the earlier full body, rounded down, is what must arrive before the stall. read_all
  // blocks until that many bytes come.
  std::string first(whole.size() / 2, '\0');
  gsize got = 0;
  ASSERT_TRUE(g_input_stream_read_all(stream, first.data(), first.size(), &got, nullptr, &error));
  EXPECT_EQ(first, whole.substr(0, first.size()));

  // While one reply is stalled, a new request to the board must also fail to complete.
  Client impatient(1);
  EXPECT_TRUE(impatient.Get(Board("kunedo/")).failed) << "the rest does not come by itself";

  ASSERT_EQ(client.Get(Sites("control/status?code=ok")).status, 200u);
  // The buffer is a whole page long, so the remaining half always fits. read_all stops at end of
  // stream, and `got` gives the actual length.
  std::string rest(whole.size(), '\0');
  ASSERT_TRUE(g_input_stream_read_all(stream, rest.data(), rest.size(), &got, nullptr, &error));
  rest.resize(got);
  EXPECT_EQ(first + rest, whole) << "released, the page ends as it would have";
  g_object_unref(stream);
  g_object_unref(msg);
  g_object_unref(session);
}

// Without test hooks, each control path must look like any unknown site page and change nothing.
TEST(BoardSwitchesTest, WithoutTestHooksEverySwitchIsAnUnknownPage) {
  // A board started with no extra arguments and test hooks disabled.
  BoardProcess plain({}, /*test_hooks=*/false);
  Client client;
  const std::string sites = plain.SitesUrl();
  struct Case {
    const char* method;
    const char* path;
  };
  // Both GET and POST forms are tried, along with the bare "control/" directory.
  for (const Case& c :
       {Case{"GET", "control/status?code=500"}, Case{"GET", "control/status?code=hang"},
        Case{"GET", "control/requests"}, Case{"GET", "control/requests?clear=1"},
        Case{"POST", "control/camera?state=on"}, Case{"GET", "control/"}}) {
    const Reply reply = client.Send(c.method, sites + c.path);
    EXPECT_EQ(reply.status, 404u) << c.method << " " << c.path;
    EXPECT_EQ(reply.content_type, "text/html; charset=Shift_JIS") << "the sites' own unknown page";
  }
  // None of them took effect.
  EXPECT_EQ(client.Get(plain.BoardUrl() + "kunedo/").status, 200u);
  // The camera link must still be off after the refused POST to camera?state=on.
  EXPECT_EQ(client.Get(sites + "system/mrcamlink/index.cgi?action=listview&cate=8_2")
                .text.find("target=\"_blank\"><b>ぴよけらライブ"),
            std::string::npos);
}

// Posts written under --data must survive a stop and restart. Stopping must exit with 0 and leave
// no ".tmp" files, and a damaged data file must make start-up throw.
TEST(BoardDataTest, PostsSurviveARestartAndTheProgramStopsCleanly) {
  // The process id keeps concurrent runs from sharing a directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("nobaru-board-test-" + std::to_string(getpid()));
  // This clears anything left from an earlier run with the same id before the first start.
  std::filesystem::remove_all(dir);
  Client client;
  std::string thread_page, room_page;
  {
    BoardProcess first({"--data", dir.string()});
    const ThreadLink link = ThreadLinks(client.Get(first.BoardUrl() + "zabegata/").text).front();
    ASSERT_EQ(client
                  .Post(first.BoardUrl() + "program/comment.php3",
                        FormEncode({{"room_name", "zabegata"},
                                    {"num", link.number},
                                    {"name", "残る人"},
                                    {"msg", "再起動しても消えません\n①"}}))
                  .status,
              200u);
    thread_page = client.Get(first.BoardUrl() + "zabegata/" + link.number + ".html").text;
    room_page = client.Get(first.BoardUrl() + "zabegata/").text;
    // Stop's result must be 0; per the message, that is how SIGTERM should end the program.
    EXPECT_EQ(first.Stop(), 0) << "SIGTERM ends the program with 0";
  }
  // Any file name still containing ".tmp" after a normal stop fails the test.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
        << "left behind: " << entry.path();
  }
  {
    // The second process reads the same directory. The link comes from the room page saved by the
    // first process, since both pages must be identical.
    BoardProcess second({"--data", dir.string()});
    const ThreadLink link = ThreadLinks(room_page).front();
    EXPECT_EQ(client.Get(second.BoardUrl() + "zabegata/" + link.number + ".html").text,
              thread_page);
    EXPECT_NE(thread_page.find("再起動しても消えません<br>\n①"), std::string::npos);
    EXPECT_EQ(client.Get(second.BoardUrl() + "zabegata/").text, room_page);
  }
  // A damaged file is reported, not silently replaced by a fresh board.
  {
    std::FILE* f = std::fopen((dir / "pelo.dat").c_str(), "w");
    std::fputs("garbage\n", f);
    std::fclose(f);
    // Start-up with the garbage data file must throw std::runtime_error rather than serve a fresh
    // board.
    EXPECT_THROW(BoardProcess broken({"--data", dir.string()}), std::runtime_error);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nobaru::board_test
