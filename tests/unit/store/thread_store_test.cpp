/*
 * Tests ThreadStore on its SQLite file in a scratch folder. It covers taking in the older text
 * files when the store is first made, keeping each change across openings, raising counts from a
 * board check, recording replies, and refusing to use or rewrite a store it cannot read. Each test
 * opens the store itself, and Bytes compares files byte for byte to show what the store left
 * untouched.
 */
#include "store/thread_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/text_file.h"
#include "reader/scratch_folder.h"

namespace nobaru::store {
namespace {

using board::ThreadKey;

const ThreadKey kPelo{"pelo", "012345"};
const ThreadKey kOruki{"oruki", "012399"};

class ThreadStoreTest : public reader::ScratchFolder {
 protected:
  std::string Db() const { return File(kStoreFileName); }
  static std::string Bytes(const std::string& path) {
    // Reads the whole file in binary, so any rewrite, however small, changes the result.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

};

TEST_F(ThreadStoreTest, TheOlderFilesAreTakenInOnceWhenTheStoreIsFirstMadeAndLeftAsTheyAre) {
  // "kunedo,bad,5" has no usable thread number and is skipped; pelo appears twice, and the later
  // line, 125, wins.
  WriteTextLines(File("read_counts.txt"),
                 {"pelo,012345,120", "kunedo,bad,5", "oruki,012399,3", "pelo,012345,125"});
  // The fields after the room and thread are that thread's own comment numbers; "nonsense" is
  // dropped.
  WriteTextLines(File("own_comments.txt"), {"pelo,012345,7,121", "nonsense", "oruki,012399,2"});
  const std::string counts_before = Bytes(File("read_counts.txt"));
  const ImportFiles files{File("read_counts.txt"), File("own_comments.txt")};
  {
    ThreadStore store(Db(), files);
    ASSERT_TRUE(store.Usable()) << store.TakeProblem();
    const auto pelo = store.Find(kPelo);
    ASSERT_TRUE(pelo);
    EXPECT_EQ(pelo->read_count, 125) << "the later line of a thread is the newer";
    EXPECT_EQ(pelo->board_count, 125);
    EXPECT_EQ(pelo->own, (std::vector<int>{7, 121}));
    EXPECT_EQ(store.Find(kOruki)->own, (std::vector<int>{2}));
    EXPECT_FALSE(store.Find(ThreadKey{"kunedo", "012010"}));
  }
  EXPECT_EQ(Bytes(File("read_counts.txt")), counts_before);
  // Taken in once: what the files say later is no longer the store's business.
  WriteTextLines(File("read_counts.txt"), {"pelo,012345,3"});
  // Same files, but the store already exists, so the changed file is not read.
  ThreadStore again(Db(), files);
  EXPECT_EQ(again.Find(kPelo)->read_count, 125);
}

TEST_F(ThreadStoreTest, EachChangeIsThereForTheNextOpening) {
  {
    ThreadStore store(Db());
    ASSERT_TRUE(store.Usable());
    EXPECT_TRUE(store.RecordRead(kPelo, 12, "今日の天気"));
    EXPECT_TRUE(store.AddOwnComment(kPelo, 13));
    EXPECT_TRUE(store.SetWatched(kPelo, true));
    EXPECT_TRUE(store.SetWatched(kOruki, true, "オルキの話"));
    EXPECT_TRUE(store.SetRoomLit("zabegata", true));
    EXPECT_TRUE(store.SetRoomLit("tabeno", true));
    // Turning tabeno off after turning it on leaves only zabegata lit.
    EXPECT_TRUE(store.SetRoomLit("tabeno", false));
  }
  ThreadStore store(Db());
  const auto pelo = store.Find(kPelo);
  ASSERT_TRUE(pelo);
  EXPECT_EQ(pelo->title, "今日の天気") << "an empty title leaves the one known";
  EXPECT_EQ(pelo->read_count, 12);
  // 13 on the board minus 12 read gives NewCount 1.
  EXPECT_EQ(pelo->board_count, 13) << "one's own comment is on the board";
  EXPECT_EQ(pelo->NewCount(), 1);
  EXPECT_EQ(pelo->own, std::vector<int>{13});
  EXPECT_EQ(store.Watched().size(), 2u);
  // The rooms come from the watched threads' keys.
  EXPECT_EQ(store.WatchedRooms(), (std::set<std::string>{"oruki", "pelo"}));
  EXPECT_EQ(store.LitRooms(), std::set<std::string>{"zabegata"});
  EXPECT_TRUE(store.SetWatched(kOruki, false));
  EXPECT_EQ(store.WatchedRooms(), std::set<std::string>{"pelo"});
}

TEST_F(ThreadStoreTest, ACheckRaisesCountsAndNamesTheWatchedThreadsThatGrew) {
  ThreadStore store(Db());
  store.RecordRead(kPelo, 10, "");
  store.SetWatched(kPelo, true);
  store.AddOwnComment(kPelo, 4);
  store.RecordRead(kOruki, 5, "");  // known, not watched
  const ThreadKey unknown{"pelo", "000777"};
  // Only pelo is watched and grew, from 10 to 14; oruki's count rises to 9 without being named,
  // and the unknown thread is not added.
  const auto grown = store.RecordCounts(
      {{kPelo, 14, "天気"}, {kOruki, 9, ""}, {unknown, 3, "知らない"}}, 1000);
  ASSERT_EQ(grown.size(), 1u);
  EXPECT_EQ(grown[0].key, kPelo);
  EXPECT_EQ(grown[0].before, 10);
  EXPECT_EQ(grown[0].after, 14);
  EXPECT_TRUE(grown[0].has_own);
  EXPECT_EQ(store.Find(kPelo)->new_at, 1000);
  EXPECT_EQ(store.Find(kPelo)->checked_at, 1000);
  // 14 on the board minus 10 read gives 4.
  EXPECT_EQ(store.Find(kPelo)->NewCount(), 4);
  EXPECT_EQ(store.Find(kOruki)->board_count, 9);
  EXPECT_FALSE(store.Find(unknown)) << "a list names many threads nobody opened";

  // The same count again, or a smaller one from a page out of date: no growth.
  EXPECT_TRUE(store.RecordCounts({{kPelo, 14, ""}, {kOruki, 2, ""}}, 1060).empty());
  EXPECT_EQ(store.Find(kPelo)->new_at, 1000);
  EXPECT_EQ(store.Find(kPelo)->checked_at, 1060);
  EXPECT_EQ(store.Find(kOruki)->board_count, 9);
}

TEST_F(ThreadStoreTest, RepliesAreNewOnceAndCountAfterWhatWasRead) {
  ThreadStore store(Db());
  store.RecordRead(kPelo, 10, "");
  // Replies come back sorted, and only those not recorded before.
  EXPECT_EQ(store.RecordReplies(kPelo, {12, 11}, 12), (std::vector<int>{11, 12}));
  EXPECT_EQ(store.RecordReplies(kPelo, {11, 12, 15}, 15), std::vector<int>{15});
  auto pelo = store.Find(kPelo);
  EXPECT_EQ(pelo->replies, (std::vector<int>{11, 12, 15}));
  EXPECT_EQ(pelo->replies_checked, 15);
  // The read count is 10, so 11, 12 and 15 are all new; after reading up to 12, only 15 is.
  EXPECT_EQ(pelo->NewReplies(), 3);
  store.RecordRead(kPelo, 12, "");
  EXPECT_EQ(store.Find(kPelo)->NewReplies(), 1);
}

TEST_F(ThreadStoreTest, AStoreThatCannotBeUsedIsSaidOnceAndNeverWrittenOver) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* says;
  };
  const std::string garbage(8192, 'x');
  const std::vector<Case> cases = {
      {"not a database",
       [&](const std::string& path) { std::ofstream(path, std::ios::binary) << garbage; },
       "壊れています"},
      {"made by a newer release",
       [](const std::string& path) {
         sqlite3* db = nullptr;
         sqlite3_open(path.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE later(x); PRAGMA user_version=99", nullptr, nullptr,
                      nullptr);
         sqlite3_close(db);
       },
       "新しい版"},
      {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); },
       "開けませんでした"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all also clears the folder left by an earlier case.
    std::filesystem::remove_all(Db());
    c.make(Db());
    // The folder case has no bytes to compare.
    const bool file = std::filesystem::is_regular_file(Db());
    const std::string before = file ? Bytes(Db()) : "";
    ThreadStore store(Db(), {File("read_counts.txt"), File("own_comments.txt")});
    EXPECT_FALSE(store.Usable());
    EXPECT_NE(store.TakeProblem().find(c.says), std::string::npos);
    EXPECT_EQ(store.TakeProblem(), "") << "said once";
    EXPECT_FALSE(store.RecordRead(kPelo, 3, ""));
    EXPECT_FALSE(store.Find(kPelo));
    EXPECT_TRUE(store.Watched().empty());
    // The file must be exactly as the case made it.
    if (file) EXPECT_EQ(Bytes(Db()), before);
  }
}

TEST_F(ThreadStoreTest, DamageFoundLaterStopsEveryWrite) {
  {
    ThreadStore store(Db());
    for (int i = 0; i < 300; ++i)
      store.RecordRead(ThreadKey{"pelo", std::to_string(100000 + i)}, i, std::string(200, 'a'));
  }
  // The pages after the first one turn to noise, the header stays.
  std::string bytes = Bytes(Db());
  ASSERT_GT(bytes.size(), 3 * 4096u);
  // Overwrites everything from the second 4096-byte page on with a repeating pattern.
  for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  std::ofstream(Db(), std::ios::binary | std::ios::trunc) << bytes;
  // Without the log and shared-memory files, the reopened store reads only the damaged main file.
  std::filesystem::remove(Db() + "-wal");
  std::filesystem::remove(Db() + "-shm");

  ThreadStore store(Db());
  // Either opening or the first use finds it.
  store.Find(ThreadKey{"pelo", "100005"});
  store.RecordRead(kPelo, 1, "");
  EXPECT_FALSE(store.Usable());
  EXPECT_NE(store.TakeProblem().find("壊れています"), std::string::npos);
  // Unchanged bytes show the failed write never reached the file.
  EXPECT_EQ(Bytes(Db()), bytes);
}

}  // namespace
}  // namespace nobaru::store
