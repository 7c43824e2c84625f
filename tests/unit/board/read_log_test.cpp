#include "board/read_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/cp932.h"
#include "core/failure.h"
#include "core/text_file.h"

namespace nobaru::board {
namespace {

std::string Number(int n) {
  std::string s = std::to_string(n);
  return std::string(6 - s.size(), '0') + s;
}

// A full log of threads base, base + 1, … with one count each.
std::vector<std::string> FullLog(int base) {
  std::vector<std::string> lines;
  for (int i = 0; i < 100; ++i) lines.push_back(Number(base + i) + ",3");
  return lines;
}

TEST(ReadLog, FreeLogTakesSlotsInOrder) {
  ReadLog log = ReadLogFromLines({});
  EXPECT_EQ(log.slots[99], (ReadLogSlot{"100000", "0"}));
  const ReadLogVisit first = RecordVisit(log, "012345", "12");
  EXPECT_EQ(first.slot, 0u);
  EXPECT_FALSE(first.read_before);
  EXPECT_EQ(RecordVisit(log, "012346", "4").slot, 1u);
  // The same thread again: the count of the last visit, then the new one.
  const ReadLogVisit again = RecordVisit(log, "012345", "15");
  EXPECT_EQ(again.slot, 0u);
  EXPECT_TRUE(again.read_before);
  EXPECT_EQ(again.previous_count, "12");
  EXPECT_EQ(log.slots[0], (ReadLogSlot{"012345", "15"}));
}

TEST(ReadLog, FullLogGivesAwayTheSlotChosenWhileReading) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> changes;  // slot, line
    int base;
    std::size_t chosen;
  };
  const Case cases[] = {
      {"smallest number", {{42, "000123,9"}}, 1000, 42},
      {"first of equal smallest", {{10, "000050,1"}, {20, "000050,2"}}, 1000, 10},
      {"all 30000 or more", {}, 30000, 0},
      {"29999 still qualifies", {{60, "029999,1"}}, 30000, 60},
      {"last field that is no number", {{5, "abc,1"}, {7, "12,5,"}}, 30000, 7},
      {"a smaller number after it wins", {{5, "abc,1"}, {9, "000100,1"}}, 1000, 9},
      {"no number after the smallest", {{3, "000100,1"}, {7, ""}}, 1000, 7},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = FullLog(c.base);
    for (const auto& [slot, line] : c.changes) lines[slot] = line;
    ReadLog log = ReadLogFromLines(lines);
    EXPECT_EQ(log.replacement, c.chosen) << c.name;
    const ReadLogVisit visit = RecordVisit(log, "777777", "8");
    EXPECT_EQ(visit.slot, c.chosen) << c.name;
    EXPECT_FALSE(visit.read_before) << c.name;
    EXPECT_EQ(log.slots[c.chosen], (ReadLogSlot{"777777", "8"})) << c.name;
  }
}

TEST(ReadLog, FieldsAreCutByCharacterPosition) {
  const ReadLog log =
      ReadLogFromLines({"012345,12", "012346,1234xyz", "012347,", "12,5", "あいうえおか,7"});
  EXPECT_EQ(log.slots[0], (ReadLogSlot{"012345", "12"}));
  EXPECT_EQ(log.slots[1], (ReadLogSlot{"012346", "123"}));
  EXPECT_EQ(log.slots[2], (ReadLogSlot{"012347", ""}));
  EXPECT_EQ(log.slots[3], (ReadLogSlot{"12,5", ""}));
  EXPECT_EQ(log.slots[4], (ReadLogSlot{"あいうえおか", "7"}));
}

TEST(ReadLog, AShortThreadNumberTakesAFurtherSlotAtEachVisit) {
  ReadLog log = ReadLogFromLines({});
  RecordVisit(log, "12", "5");
  log = ReadLogFromLines(ReadLogLines(log));
  EXPECT_EQ(log.slots[0], (ReadLogSlot{"12,5", ""}));
  const ReadLogVisit visit = RecordVisit(log, "12", "5");
  EXPECT_FALSE(visit.read_before);
  EXPECT_EQ(visit.slot, 1u);
  EXPECT_EQ(ReadLogLines(log)[0], "12,5,");
}

class ReadLogFile : public ::testing::Test {
 protected:
  ReadLogFile() {
    dir_ =
        std::filesystem::temp_directory_path() / ("nobaru-readlog-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~ReadLogFile() override { std::filesystem::remove_all(dir_); }
  std::string Path() const { return (dir_ / "kunedo.log").string(); }
  void Put(const std::string& bytes) const { std::ofstream(Path(), std::ios::binary) << bytes; }
  std::filesystem::path dir_;
};

TEST_F(ReadLogFile, MissingShortAndLongFilesAllWriteBackOneHundredLines) {
  std::string free_lines;
  for (int i = 0; i < 100; ++i) free_lines += "100000,0\r\n";

  ReadLog log = LoadReadLog(Path());  // missing
  EXPECT_EQ(log.slots[0], (ReadLogSlot{"100000", "0"}));
  SaveReadLog(Path(), log);
  EXPECT_EQ(ReadFileBytes(Path()), free_lines);

  Put("012345,12\n000001,3");  // short, with a lone LF and no final line end
  log = LoadReadLog(Path());
  EXPECT_EQ(RecordVisit(log, "012345", "20").previous_count, "12");
  SaveReadLog(Path(), log);
  std::string expected = "012345,20\r\n000001,3\r\n";
  for (int i = 2; i < 100; ++i) expected += "100000,0\r\n";
  EXPECT_EQ(ReadFileBytes(Path()), expected);

  std::string long_file;
  for (int i = 0; i < 150; ++i) long_file += Number(i + 1) + ",1\r\n";
  Put(long_file);
  SaveReadLog(Path(), LoadReadLog(Path()));
  const auto lines = ReadTextLines(Path());
  ASSERT_EQ(lines.size(), 100u);
  EXPECT_EQ(lines[99], "000100,1");
}

TEST_F(ReadLogFile, WrittenInCp932) {
  ReadLog log = ReadLogFromLines({});
  RecordVisit(log, "スレ", "1");
  RecordVisit(log, "😀", "2");
  SaveReadLog(Path(), log);
  const std::string bytes = ReadFileBytes(Path());
  EXPECT_EQ(bytes.substr(0, 13), Utf8ToCp932("スレ,1") + "\r\n?,2\r\n");
}

TEST_F(ReadLogFile, ALogThatIsThereButCannotBeReadFails) {
  std::filesystem::create_directory(Path());
  EXPECT_THROW(LoadReadLog(Path()), Failure);
  EXPECT_THROW(SaveReadLog(Path(), ReadLogFromLines({})), Failure);
}

}  // namespace
}  // namespace nobaru::board
