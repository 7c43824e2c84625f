/*
 * Keeps the numbers of the reader's own comments per board and thread in a file with one line per
 * thread, "board,thread,numbers...". Reading lines drops malformed ones and lets a later line for
 * the same thread win, and writing lines puts them back in the same form. AddOwnComment keeps each
 * thread's numbers sorted and unique, moves the touched thread to the end and drops the oldest
 * threads beyond kOwnCommentsThreads. A file that exists but cannot be read makes both calls throw
 * Failure and is left as it is.
 */
#include "reader/own_comments.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/failure.h"
#include "core/text_file.h"
#include "reader/scratch_folder.h"

namespace nobaru::reader {
namespace {

namespace fs = std::filesystem;

TEST(OwnThreads, OddLinesAreDropped) {
  // x, -2 and 0 are dropped from zabe's numbers, leaving 4 and 5; a line with no board, a thread
  // with a space and a thread without numbers go whole.
  const std::vector<OwnThread> threads = OwnThreadsFromLines(
      {"pelo,012345,9,3,9", "zabe,000001,x,4,-2,0,5", "bad line", ",012345,1", "pelo,01 2,1",
       "kune,000002", "pelo,012345,12"});
  // A thread written twice keeps its later line, at its later place.
  EXPECT_EQ(threads, (std::vector<OwnThread>{{"zabe", "000001", {4, 5}}, {"pelo", "012345", {12}}}));
  // Lines are written back from the kept threads, numbers only.
  EXPECT_EQ(OwnThreadsLines(threads),
            (std::vector<std::string>{"zabe,000001,4,5", "pelo,012345,12"}));
}

class OwnCommentsTest : public ScratchFolder {
 protected:
  const std::string path_ = File(kOwnCommentsFileName);
};

TEST_F(OwnCommentsTest, KeptPerThread) {
  EXPECT_TRUE(LoadOwnComments(path_, "pelo", "012345").empty());
  AddOwnComment(path_, "pelo", "012345", 12);
  AddOwnComment(path_, "zabe", "012345", 3);
  AddOwnComment(path_, "pelo", "012345", 7);
  // Adding 12 again leaves one 12, and 7 sorts before it.
  AddOwnComment(path_, "pelo", "012345", 12);
  EXPECT_EQ(LoadOwnComments(path_, "pelo", "012345"), (std::vector<int>{7, 12}));
  EXPECT_EQ(LoadOwnComments(path_, "zabe", "012345"), (std::vector<int>{3}));
  // pelo was touched last, so its line comes after zabe's; lines end in CRLF.
  EXPECT_EQ(ReadFileBytes(path_), "zabe,012345,3\r\npelo,012345,7,12\r\n");
  // A thread key like "../x" and comment number 0 are refused.
  EXPECT_THROW(AddOwnComment(path_, "pelo", "../x", 1), Failure);
  EXPECT_THROW(AddOwnComment(path_, "pelo", "012345", 0), Failure);
}

TEST_F(OwnCommentsTest, OldestThreadsGo) {
  std::vector<OwnThread> full;
  for (std::size_t i = 0; i < kOwnCommentsThreads; ++i)
    full.push_back({"pelo", std::to_string(100000 + i), {1}});
  WriteTextLines(path_, OwnThreadsLines(full));
  // Touching 100000 moves it to the end, so adding 900000 pushes out 100001, now the oldest.
  AddOwnComment(path_, "pelo", "100000", 2);  // touched: it moves to the end and stays
  AddOwnComment(path_, "pelo", "900000", 1);
  EXPECT_EQ(LoadOwnComments(path_, "pelo", "100000"), (std::vector<int>{1, 2}));
  EXPECT_TRUE(LoadOwnComments(path_, "pelo", "100001").empty());
  EXPECT_EQ(LoadOwnComments(path_, "pelo", "100002"), (std::vector<int>{1}));
  // The line count stays at the cap.
  EXPECT_EQ(ReadTextLines(path_).size(), kOwnCommentsThreads);
}

TEST_F(OwnCommentsTest, AnUnreadableFileIsLeftAlone) {
  // The link points at its own name, so reading fails while the file still exists.
  fs::create_symlink(kOwnCommentsFileName, path_);  // there, but it never reads
  EXPECT_THROW(LoadOwnComments(path_, "pelo", "012345"), Failure);
  EXPECT_THROW(AddOwnComment(path_, "pelo", "012345", 5), Failure);
  EXPECT_TRUE(fs::is_symlink(path_));
}

}  // namespace
}  // namespace nobaru::reader
