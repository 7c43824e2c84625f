#include "board/unread_marks.h"

#include <gtest/gtest.h>

namespace nobaru::board {
namespace {

constexpr const char* kBoard = "http://board.test/";

TEST(UnreadMarks, EachLinkIsMarkedFromTheCurrentRoomsLog) {
  // Lines as page arrivals write them; "1234_5" is what a visit to a five-character
  // number leaves behind.
  const ReadLog log =
      ReadLogFromLines({"012345,5", "023456,12", "045678,9", "056789,12", "1234_5,0", "067890,x"});
  const UnreadMark kNone{};
  const UnreadMark kSeen{UnreadState::Seen, ""};
  const struct {
    const char* link;
    UnreadMark mark;
  } cases[] = {
      {"http://board.test/tabeno/099999_3.html", {UnreadState::New, "新"}},
      {"http://board.test/tabeno/012345_5.html", kSeen},  // same count
      {"http://board.test/tabeno/023456_15.html", {UnreadState::More, "+3"}},
      {"http://board.test/tabeno/012345_10.html", {UnreadState::More, "+5"}},
      {"http://board.test/tabeno/045678_8.html", kSeen},             // a comment deleted
      {"http://board.test/pelo/012345_9.html", kNone},               // another room
      {"http://board.test/tabeno/1234_5.html", kNone},               // number too short
      {"http://board.test/tabeno/012345_slink_000003.html", kNone},  // one comment's page
      {"http://board.test/tabeno/012345.html", kNone},               // no count
      {"http://board.test/tabeno/012345_.html", kNone},              // "_" but no count
      {"http://board.test/tabeno/", kNone},
      {"http://board.test/program/new_sl.php3?room_name=tabeno", kNone},
      {"http://sites.test/help/tabeno/012345_9.html", kNone},  // off the board
      {"012345_9.html", kNone},                                // relative
      // The log keeps a count of three digits cut to two: once read, it cannot tell.
      {"http://board.test/tabeno/056789_123.html", kNone},
      {"http://board.test/tabeno/077777_123.html", {UnreadState::New, "新"}},
      {"http://board.test/tabeno/067890_4.html", kNone},  // count field broken
  };
  std::vector<std::string> links;
  for (const auto& c : cases) links.push_back(c.link);
  const std::vector<UnreadMark> marks = UnreadMarks(links, log, kBoard, "tabeno");
  ASSERT_EQ(marks.size(), links.size());
  for (std::size_t i = 0; i < links.size(); ++i) {
    SCOPED_TRACE(links[i]);
    EXPECT_EQ(marks[i].state, cases[i].mark.state);
    EXPECT_EQ(marks[i].text, cases[i].mark.text);
  }
  // Without a current room nothing can be told.
  for (const UnreadMark& mark : UnreadMarks(links, log, kBoard, ""))
    EXPECT_EQ(mark.state, UnreadState::None);
}

TEST(UnreadMarks, LinkAddressesAreTheHrefsAsTheBrowserReadsThem) {
  const std::string page =
      "<html><A HREF=\"http://board.test/a/000001_1.html\">x</A>\n"
      "<a class=t href='b?x=1&amp;y=&quot;2&quot;&#x41;&#66;&bogus;'>y</a>"
      "<a\nhref = c.html target=\"_blank\">z</a>"
      "<!-- <a href=\"commented\"> --> <p>href=\"text\"</p>"
      "<a title=\"a > b\" href=\"d.html\">w</a><a name=top>";
  EXPECT_EQ(LinkAddresses(page),
            (std::vector<std::string>{"http://board.test/a/000001_1.html", "b?x=1&y=\"2\"AB&bogus;",
                                      "c.html", "d.html"}));
  EXPECT_TRUE(LinkAddresses("<a href=\"unclosed").empty());

  // Numeric references: every hex digit counts; past U+10FFFF or a surrogate is no character.
  const struct {
    const char* href;
    const char* address;
  } references[] = {
      {"&#xff;&#xAF;", "\u00ff\u00af"},
      {"&#x10FFFF;", "\U0010FFFF"},
      {"&#x110000;", "&#x110000;"},
      {"&#1114112;", "&#1114112;"},
      {"&#xD800;", "&#xD800;"},
      {"&#0;", "&#0;"},
      {"&#xg;", "&#xg;"},
  };
  for (const auto& r : references)
    EXPECT_EQ(LinkAddresses("<a href=\"" + std::string(r.href) + "\">"),
              std::vector<std::string>{r.address})
        << r.href;
}

TEST(UnreadMarks, TheDataForThePaneIsEscapedJsonWithEachMarkedLinkOnce) {
  const std::vector<std::string> links{"a\"b\\c\n", "plain", "a\"b\\c\n", "unmarked"};
  const std::vector<UnreadMark> marks{
      {UnreadState::More, "+2"}, {UnreadState::Seen, ""}, {UnreadState::More, "+2"}, {}};
  EXPECT_EQ(UnreadMarksJson(links, marks),
            R"([["a\"b\\c\n","+2","more"],["plain","","seen"]])");
  EXPECT_EQ(UnreadMarksJson({}, {}), "[]");
}

}  // namespace
}  // namespace nobaru::board
