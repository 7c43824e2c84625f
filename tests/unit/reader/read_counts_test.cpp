#include "reader/read_counts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/failure.h"
#include "core/text_file.h"
#include "reader/scratch_folder.h"

namespace nobaru::reader {
namespace {

TEST(ReadCounts, TheFullCountIsUsedOnlyWhereTheLogsFigureAgrees) {
  struct Case {
    std::optional<int> remembered;
    int logged, expected;
  } cases[] = {
      {123, 12, 123},  // the log keeps two digits past 99
      {100, 10, 100}, {1234, 12, 1234},       {99, 99, 99},
      {7, 7, 7},      {123, 13, 13},  // the log was written without the full count since
      {95, 12, 12},   {std::nullopt, 12, 12}, {std::nullopt, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadUpTo(c.remembered, c.logged), c.expected)
        << c.remembered.value_or(-1) << " / " << c.logged;
}

TEST(ReadCounts, OnlyTheWholeThreadMovesThePlaceBack) {
  struct Case {
    bool whole;
    std::optional<int> before;
    int page;
    VisitPlace expected;
  } cases[] = {
      {true, 7, 9, {9, true}},   {true, 125, 125, {125, true}},
      {true, 7, 3, {3, true}},  // an older link to the whole thread: its count, as always
      {true, std::nullopt, 7, {7, true}},
      {false, 7, 0, {7, false}},    // one comment's page after reading to 7
      {false, 125, 0, {125, false}}, {false, 125, 99, {125, false}},
      {false, std::nullopt, 0, {0, true}},  // not read before: nothing to lower
      {false, 7, 7, {7, true}},     {false, 7, 9, {9, true}},
  };
  for (const Case& c : cases) {
    const VisitPlace place = PlaceAfterVisit(c.whole, c.before, c.page);
    EXPECT_EQ(place.read_up_to, c.expected.read_up_to) << c.whole << " " << c.before.value_or(-1) << " " << c.page;
    EXPECT_EQ(place.from_page, c.expected.from_page) << c.whole << " " << c.before.value_or(-1) << " " << c.page;
  }
}

class ReadCountsFile : public ScratchFolder {
 protected:
  const std::string path_ = File(kReadCountsFileName);
};

TEST_F(ReadCountsFile, OneCountPerThreadTheLatest) {
  EXPECT_EQ(LoadReadCount(path_, "pelo", "012345"), std::nullopt);
  RecordReadCount(path_, "pelo", "012345", 0);  // a page without a count: nothing to keep
  EXPECT_FALSE(std::filesystem::exists(path_));
  RecordReadCount(path_, "pelo", "012345", 123);
  RecordReadCount(path_, "zabe", "012345", 5);
  RecordReadCount(path_, "pelo", "012345", 130);
  EXPECT_EQ(LoadReadCount(path_, "pelo", "012345"), 130);
  EXPECT_EQ(ReadFileBytes(path_), "zabe,012345,5\r\npelo,012345,130\r\n");
  RecordReadCount(path_, "zabe", "012345", 0);  // no count in the address: forgotten
  EXPECT_EQ(LoadReadCount(path_, "zabe", "012345"), std::nullopt);
  EXPECT_THROW(RecordReadCount(path_, "pelo", "../x", 1), Failure);
  EXPECT_EQ(ReadFileBytes(path_), "pelo,012345,130\r\n");
}

}  // namespace
}  // namespace nobaru::reader
