/*
 * Tests the pieces the update monitor is built from: the fingerprint cut from a search page, its
 * round trip through the CP932 log, the cycle that picks a room row for each tick, and reading and
 * writing the eight-slot update log. Each log test runs in its own temporary folder, which is
 * removed when the test ends.
 */
#include "monitor/update_monitor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/failure.h"
#include "core/text_file.h"

namespace nobaru::monitor {
namespace {

// A fingerprint starts at the first ● (or at the page start when there is none), keeps at most
// twenty characters and stops before the first CR or LF. A page that begins with a break therefore
// gives empty text.
TEST(Fingerprint, TwentyCharactersFromTheFirstMatchOnOneLine) {
  struct Case {
    const char* name;
    std::string page, expected;
  } cases[] = {
      {"no mark: the start of the page", "<html><head><title>検索結果 - 掲示板</title>",
       "<html><head><title>検"},
      {"from the first of several marks", "<p>x</p><p>●[000123-4] <a href=\"../pelo/\">●[9",
       "●[000123-4] <a href="},
      {"mark near the end: fewer characters", "<p>該当なし</p>●ab", "●ab"},
      {"characters, not bytes", "前置き●あいうえおかきくけこさしすせそたちつてとなにぬ",
       "●あいうえおかきくけこさしすせそたちつて"},
      {"cut at CR LF", "●[000123-4]\r\n<a href=\"x\">", "●[000123-4]"},
      {"cut at a lone LF", "●[000123-4]\n<a", "●[000123-4]"},
      {"cut at a lone CR", "●[000123-4]\r<a", "●[000123-4]"},
      {"a break past the 20th character stays out of reach", "●123456789012345678901\r\n",
       "●1234567890123456789"},
      {"empty page", "", ""},
      {"a page starting with a break and no mark", "\r\n<html>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Fingerprint(c.page), c.expected);
  }
}

// Characters that CP932 can hold come back unchanged; U+FFFD cannot be held and comes back as "?".
TEST(Fingerprint, AsLoggedIsWhatTheCp932LogGivesBack) {
  EXPECT_EQ(AsLogged("●[000123-4] 髙橋①"), "●[000123-4] 髙橋①");
  // A broken byte in the page decodes to U+FFFD, which the log can only hold as "?".
  EXPECT_EQ(AsLogged("●\xEF\xBF\xBD[1-2]"), "●?[1-2]");
}

// Counters 0 to 8 step through rows 0, 1, 2, none, none, 3, 4, 5, none, and 8 wraps to 0. A
// counter of -1 resets to 0, while other counters outside the range pick no room and just count
// up, so 9 goes to 10 and -7 to -6.
TEST(Cycle, NineTicksThenBackToPelo) {
  struct Case {
    std::int16_t counter;
    int room_row;  // -1: no room
    std::int16_t next;
  } cases[] = {
      {0, 0, 1}, {1, 1, 2}, {2, 2, 3},  {3, -1, 4},  {4, -1, 5},  {5, 3, 6},
      {6, 4, 7}, {7, 5, 8}, {8, -1, 0}, {-1, -1, 0}, {9, -1, 10}, {-7, -1, -6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter);
    const TickPlan plan = PlanTick(c.counter);
    EXPECT_EQ(plan.room_row, c.room_row);
    EXPECT_EQ(plan.next_counter, c.next);
  }
}

class UpdateLog : public ::testing::Test {
 protected:
  UpdateLog() {
    // The process id and a per-process counter keep each fixture's folder apart, so tests in
    // separate processes or run one after another never share a log.
    dir_ = std::filesystem::temp_directory_path() /
           ("nobaru-update-log-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
  }
  ~UpdateLog() override { std::filesystem::remove_all(dir_); }
  std::string Path() const { return (dir_ / "update.log").string(); }
  void WriteBytes(const std::string& bytes) const {
    // Binary mode writes the bytes exactly as given, so CR LF pairs and lone LFs reach the file
    // unchanged.
    std::ofstream(Path(), std::ios::binary) << bytes;
  }

  std::filesystem::path dir_;
  static inline int counter_ = 0;
};

TEST_F(UpdateLog, ASlotNeverStoredIsEmpty) {
  struct Case {
    const char* name;
    bool exists;
    std::string bytes;
    UpdateSlots expected;
  };
  const std::string p = Path();
  // Reading always yields eight slots. Missing or empty files give all empty slots, short files
  // are padded, lines past the eighth are dropped, and a lone LF also ends a line. A line equal to
  // the log's own path reads as empty, while a longer line is kept.
  const Case cases[] = {
      {"missing", false, "", {}},
      {"empty", true, "", {}},
      {"three lines", true, "a\r\nb\r\nc\r\n", {"a", "b", "c", "", "", "", "", ""}},
      {"a last line without its end", true, "a\r\nb", {"a", "b", "", "", "", "", "", ""}},
      {"the log's own path, as earlier releases wrote it",
       true,
       "a\r\n" + p + "\r\n" + p + "x\r\n",
       {"a", "", p + "x", "", "", "", "", ""}},
      {"an empty line is a line", true, "a\r\n\r\n", {"a", "", "", "", "", "", "", ""}},
      {"lone LF from a Linux editor",
       true,
       "1\n2\n3\n4\n5\n6\n7\n8\n",
       {"1", "2", "3", "4", "5", "6", "7", "8"}},
      {"more than eight: the first eight",
       true,
       "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n",
       {"1", "2", "3", "4", "5", "6", "7", "8"}},
      {"CP932",
       true,
       "\x81\x9c[000123-4]\r\n",
       {"●[000123-4]", "", "", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case removes the file first, so the missing case finds no file and earlier cases leave
    // nothing behind.
    std::filesystem::remove(p);
    if (c.exists) WriteBytes(c.bytes);
    EXPECT_EQ(ReadUpdateLog(p), c.expected);
  }
}

// Each slot becomes one CP932 line ending in CR LF, empty slots included, and reading the file
// back gives the same slots.
TEST_F(UpdateLog, WritesEightCp932LinesAndReadsThemBack) {
  const UpdateSlots slots{"●[000123-4] <a", "", "x", "line 4", "line 5", "髙", "g", "h"};
  WriteUpdateLog(Path(), slots);
  EXPECT_EQ(ReadFileBytes(Path()),
            "\x81\x9c[000123-4] <a\r\n\r\nx\r\nline 4\r\nline 5\r\n\xFB\xFC\r\ng\r\nh\r\n");
  EXPECT_EQ(ReadUpdateLog(Path()), slots);
}

// The write does not create the missing folder: it throws Failure and leaves no folder behind.
TEST_F(UpdateLog, AWriteIntoAMissingFolderFailsAndCreatesNothing) {
  const std::string path = (dir_ / "log" / "update.log").string();
  EXPECT_THROW(WriteUpdateLog(path, UpdateSlots{}), Failure);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "log"));
}

}  // namespace
}  // namespace nobaru::monitor
