#include "board/unread_marks.h"

#include <gtest/gtest.h>

namespace nobaru::board {
namespace {

constexpr const char* kBoard = "http://board.test/";

TEST(UnreadMarks, EachLinkIsMarkedFromTheCurrentRoomsLog) {
  // Lines as page arrivals write them; "1234_5" is what a visit to a five-character
  // number leaves behind.
  const ReadLog log = ReadLogFromLines(
      {"012345,5", "023456,12", "045678,9", "056789,12", "1234_5,0", "067890,x", "088888,12"});
  // 088888 was read to 125 comments: the log keeps "12", the full count is kept beside it.
  const FullCounts read_to{{"088888", 125}};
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
      // Measured against the full count: 20 more, and nothing more.
      {"http://board.test/tabeno/088888_145.html", {UnreadState::More, "+20"}},
      {"http://board.test/tabeno/088888_125.html", kSeen},
  };
  std::vector<std::string> links;
  for (const auto& c : cases) links.push_back(c.link);
  const std::vector<UnreadMark> marks = UnreadMarks(links, log, read_to, kBoard, "tabeno");
  ASSERT_EQ(marks.size(), links.size());
  for (std::size_t i = 0; i < links.size(); ++i) {
    SCOPED_TRACE(links[i]);
    EXPECT_EQ(marks[i].state, cases[i].mark.state);
    EXPECT_EQ(marks[i].text, cases[i].mark.text);
  }
  // Without a current room nothing can be told.
  for (const UnreadMark& mark : UnreadMarks(links, log, read_to, kBoard, ""))
    EXPECT_EQ(mark.state, UnreadState::None);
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
