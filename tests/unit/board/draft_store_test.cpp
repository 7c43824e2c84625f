/*
 * Tests DraftStore, which keeps one "room_thread.txt" file per room and thread in its folder,
 * readable by the user alone. Load gives nullopt when there is none, saving empty text or Remove
 * deletes a draft, and All lists the files that fit the name pattern. IsDraftKey turns away names
 * that could leave the folder before anything is written. DraftsJson writes drafts as JSON that
 * can sit inside a page.
 */
#include "board/draft_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/failure.h"
#include "core/text_file.h"

namespace nobaru::board {
namespace {

class DraftStoreTest : public ::testing::Test {
 protected:
  DraftStoreTest() {
    // One folder per process and test name, so tests never see each other's drafts.
    root_ = std::filesystem::temp_directory_path() /
            ("nobaru-drafts-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~DraftStoreTest() override { std::filesystem::remove_all(root_); }
  // This subfolder does not exist beforehand; a valid Save creates it.
  std::string Folder() const { return root_.string() + "/draft/"; }

  std::filesystem::path root_;
};

TEST_F(DraftStoreTest, KeepsATextPerRoomAndThreadForTheUserAlone) {
  DraftStore store(Folder());
  EXPECT_EQ(store.Load("kunedo", "012345"), std::nullopt);
  const std::string text = "一行目\n二行目 \"引用\" \\ 😀";
  store.Save("kunedo", "012345", text);
  store.Save("tabeno", "012345", "別の部屋");
  store.Save("kunedo", "000001", "別のスレッド");
  EXPECT_EQ(store.Load("kunedo", "012345"), text);
  struct stat st {};
  ASSERT_EQ(::stat((Folder() + "kunedo_012345.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A store opened afresh (a restart) finds them all; files of other names are no drafts.
  std::ofstream(Folder() + "notes.txt") << "x";
  // Neither a name without an underscore nor a five-digit thread is taken for a draft.
  std::ofstream(Folder() + "kunedo_12345.txt") << "x";
  // The expected order is by room, then by thread.
  EXPECT_EQ(DraftStore(Folder()).All(),
            (std::vector<Draft>{{"kunedo", "000001", "別のスレッド"},
                                {"kunedo", "012345", text},
                                {"tabeno", "012345", "別の部屋"}}));

  // Replaced whole; an empty box or a removal leaves no draft, the others stay.
  store.Save("kunedo", "012345", "短く");
  EXPECT_EQ(store.Load("kunedo", "012345"), "短く");
  store.Save("kunedo", "012345", "");
  EXPECT_EQ(store.Load("kunedo", "012345"), std::nullopt);
  store.Remove("tabeno", "012345");
  store.Remove("tabeno", "012345");  // already gone: fine
  EXPECT_EQ(store.All().size(), 1u);
}

TEST_F(DraftStoreTest, NamesFromAPageNeverReachOutsideTheFolder) {
  DraftStore store(Folder());
  for (const auto& [room, thread] : std::vector<std::pair<std::string, std::string>>{
           {"../x", "012345"}, {"kunedo", "../../a"}, {"", "012345"}, {"kunedo", "http:/"},
           {"kunedo", "new_sl"}, {"Kunedo", "012345"}, {"kunedo/a", "012345"}}) {
    EXPECT_FALSE(IsDraftKey(room, thread)) << room << " " << thread;
    EXPECT_THROW(store.Save(room, thread, "x"), Failure) << room << " " << thread;
  }
  // The folder was never created, so rejected keys fail before any file work.
  EXPECT_FALSE(std::filesystem::exists(Folder()));
}

TEST_F(DraftStoreTest, ADraftThatCannotBeWrittenFailsAndLeavesWhatWasThere) {
  DraftStore store(Folder());
  store.Save("kunedo", "012345", "前の文");
  // A directory at the draft's path makes the write fail.
  std::filesystem::create_directory(Folder() + "kunedo_000002.txt");  // in the file's way
  EXPECT_THROW(store.Save("kunedo", "000002", "新しい文"), Failure);
  // The blocking directory stays, and the earlier draft is untouched.
  EXPECT_TRUE(std::filesystem::is_directory(Folder() + "kunedo_000002.txt"));
  EXPECT_EQ(store.Load("kunedo", "012345"), "前の文");
}

TEST(DraftsJson, TextsTravelAsData) {
  EXPECT_EQ(DraftsJson({}), "[]");
  EXPECT_EQ(DraftsJson({{"kunedo", "012345", "a\"b\\c\n</script>"}, {"pelo", "000001", "え"}}),
            R"([["kunedo","012345","a\"b\\c\n\u003c/script\u003e"],["pelo","000001","え"]])");
}

}  // namespace
}  // namespace nobaru::board
