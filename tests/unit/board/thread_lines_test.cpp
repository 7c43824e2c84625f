#include "board/thread_lines.h"

#include <gtest/gtest.h>

namespace nobaru::board {
namespace {

constexpr const char* kBoard = "http://board.test/";
constexpr const char* kRoom = "http://board.test/tabeno/";

std::vector<UnreadMark> MarksOf(const std::vector<ListLink>& links, const ReadLog& log) {
  std::vector<std::string> hrefs;
  for (const ListLink& link : links) hrefs.push_back(link.href);
  return UnreadMarks(hrefs, log, {}, kBoard, "tabeno");
}

TEST(ThreadLines, OneLinePerThreadNewestFirstWithItsEntriesCountAndMark) {
  const ReadLog log = ReadLogFromLines({"000123,5"});
  // As the board lists them: newest first, a thread once per comment, its count in every
  // link; another room's thread and a page that is no thread in between.
  const std::vector<ListLink> links{
      {std::string(kRoom) + "000123_7.html", "春の話", "2026/12/01 10:05:00"},
      {std::string(kRoom) + "000456_3.html", "夏の話", "2026/12/01 09:30:00"},
      {"http://board.test/pelo/000789_2.html", "よその部屋", "2026/12/01 09:00:00"},
      {std::string(kRoom) + "000123_7.html", "春の話", "2026/11/30 23:59:59"},
      {std::string(kRoom) + "000123_slink_000006.html", "六", "2026/11/30 23:00:00"},
      {std::string(kRoom) + "000456_3.html", "夏の話", "2026/11/30 08:00:00"},
      {std::string(kRoom) + "000123_7.html", "春の話", "2026/11/30 07:00:00"},
  };
  const std::vector<ThreadLine> lines =
      GroupByThread(links, MarksOf(links, log), kBoard, "tabeno");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (ThreadLine{std::string(kRoom) + "000123_7.html", "000123", "春の話", 3, 7,
                                  "2026/12/01 10:05:00", {UnreadState::More, "+2"}}));
  EXPECT_EQ(lines[1], (ThreadLine{std::string(kRoom) + "000456_3.html", "000456", "夏の話", 2, 3,
                                  "2026/12/01 09:30:00", {UnreadState::New, "新"}}));
  EXPECT_EQ(ThreadLinesJson(lines, true),
            R"({"byThread":true,"entries":5,"threads":[)"
            R"({"href":"http://board.test/tabeno/000123_7.html","title":"春の話","entries":3,)"
            R"("count":7,"newest":"12/01 10:05","mark":"+2","state":"more"},)"
            R"({"href":"http://board.test/tabeno/000456_3.html","title":"夏の話","entries":2,)"
            R"("count":3,"newest":"12/01 09:30","mark":"新","state":"new"}]})");
}

TEST(ThreadLines, OrderFollowsTheTimesWhereEveryThreadHasOneElseTheFirstAppearance) {
  const auto link = [](const char* file, const char* stamp) {
    return ListLink{std::string(kRoom) + file, file, stamp};
  };
  const auto order = [](const std::vector<ListLink>& links) {
    std::string threads;
    for (const ThreadLine& line : GroupByThread(links, {}, kBoard, "tabeno"))
      threads += line.thread + " ";
    return threads;
  };
  // A list that is not ordered by time: the newest comment of each thread decides.
  EXPECT_EQ(order({link("000001_2.html", "2026/11/01 10:00:00"),
                   link("000002_5.html", "2026/11/02 10:00:00"),
                   link("000001_2.html", "2026/11/03 10:00:00"),
                   link("000003_1.html", "2026/11/02 10:00:00")}),
            "000001 000002 000003 ");
  // A markup without times keeps the board's order.
  EXPECT_EQ(order({link("000003_1.html", ""), link("000001_2.html", ""),
                   link("000003_1.html", "")}),
            "000003 000001 ");
  // The highest count among a thread's links is the board's latest word on it.
  const std::vector<ThreadLine> lines = GroupByThread(
      {link("000001_2.html", ""), link("000001_9.html", ""), link("000001_4.html", "")}, {},
      kBoard, "tabeno");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].count, 9);
  EXPECT_EQ(lines[0].href, std::string(kRoom) + "000001_9.html");
  EXPECT_EQ(lines[0].entries, 3);
  EXPECT_EQ(ThreadLinesJson({}, false), R"({"byThread":false,"entries":0,"threads":[]})");
}

}  // namespace
}  // namespace nobaru::board
