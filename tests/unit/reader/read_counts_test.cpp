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
