/*
 * Checks two functions that take a ReadState (whether the thread was read, and up to which
 * number), the comment numbers on the page, and the reader's own numbers. OpenPosition chooses
 * where the thread opens, and NewComments lists what counts as new.
 */
#include "reader/thread_decisions.h"

#include <gtest/gtest.h>


namespace nobaru::reader {
namespace {

// Gives the numbers from..to inclusive, or an empty list when from > to.
std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int n = from; n <= to; ++n) v.push_back(n);
  return v;
}

TEST(OpenPosition, WhereAThreadOpens) {
  struct Case {
    const char* what;
    ReadState read;
    std::vector<int> numbers, own;
    OpenAt expected;
  } cases[] = {
      {"never read", {false, 0}, Range(1, 30), {}, {OpenMode::Top, 1}},
      {"read up to 12 of 30", {true, 12}, Range(1, 30), {}, {OpenMode::FirstUnread, 13}},
      {"nothing new", {true, 30}, Range(1, 30), {}, {OpenMode::LastRead, 30}},
      {"read count beyond the page", {true, 50}, Range(1, 30), {}, {OpenMode::LastRead, 30}},
      {"read up to 0", {true, 0}, Range(1, 5), {}, {OpenMode::FirstUnread, 1}},
      {"only own comments after k", {true, 12}, Range(1, 14), {13, 14}, {OpenMode::LastRead, 12}},
      {"own comment first after k", {true, 12}, Range(1, 15), {13}, {OpenMode::FirstUnread, 14}},
      {"a page of later comments only", {true, 12}, Range(20, 25), {}, {OpenMode::FirstUnread, 20}},
      {"no comments", {true, 12}, {}, {}, {OpenMode::Top, 0}},
  };
  // For example, read up to 12 on a page of 1..15 with own {13}: 13 is skipped and the thread
  // opens at first-unread 14. With 1..14 and own {13, 14}, nothing unread is left, so it opens at
  // last-read 12.
  for (const Case& c : cases) EXPECT_EQ(OpenPosition(c.read, c.numbers, c.own), c.expected) << c.what;
}

TEST(NewComments, AfterTheReadCountButNotOwn) {
  // With a read count of 12 on a page of 1..16, 13..16 are new except own 14. An unread thread, or
  // one read to the end, has none.
  EXPECT_EQ(NewComments({true, 12}, Range(1, 16), {14}), (std::vector<int>{13, 15, 16}));
  EXPECT_TRUE(NewComments({false, 0}, Range(1, 16)).empty());
  EXPECT_TRUE(NewComments({true, 16}, Range(1, 16)).empty());
}

}  // namespace
}  // namespace nobaru::reader
