/*
 * Exercises PageArchive against a real SQLite file in a scratch folder, next to a ThreadStore
 * opened on the same file in SetUp. Most tests open the archive in inline mode. In that mode each
 * job runs inside the call, and its answer is queued in delivered_ until Deliver runs it, so a
 * test must call Deliver before reading any answer. Saved pages, indexed comments, searches,
 * drops, offers and journal folding are checked through the archive's own calls. After comments
 * are rewritten or dropped, IndexProblem checks the text index directly.
 */
#include "store/page_archive.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include "reader/scratch_folder.h"
#include "store/thread_store.h"

namespace nobaru::store {
namespace {

using board::ThreadKey;

const ThreadKey kPelo{"pelo", "012345"};
const ThreadKey kKunedo{"kunedo", "000777"};

// The comment count in the address is what makes a later save of a shorter page count as older in
// the first test.
std::string Url(const ThreadKey& key, int count) {
  return key.PageUrl("http://board.test/", count);
}

FoundComment Comment(int no, const std::string& name, const std::string& date,
                     const std::string& text) {
  // The header joins "投稿番号", the number, the name and the date with ideographic spaces; a test
  // that needs a comment without a date writes its header by hand and leaves off the last part.
  return {no, "投稿番号 " + std::to_string(no) + "　" + name + "　" + date, text};
}

// Zero for from and to, and an empty room or name, leave that filter off in the cases below; limit
// defaults to 50 and offset to 0.
CommentQuery Query(std::string text, std::string room = "", std::string name = "",
                   std::int64_t from = 0, std::int64_t to = 0, int limit = 50, int offset = 0) {
  CommentQuery q;
  q.text = std::move(text);
  q.room = std::move(room);
  q.name = std::move(name);
  q.from = from;
  q.to = to;
  q.limit = limit;
  q.offset = offset;
  return q;
}

// Bytes that do not compress: the file grows by about their size.
std::string Noise(std::size_t size) {
  // The fixed seed makes every run write the same bytes; each generator output is cut down to its
  // low byte.
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class PageArchiveTest : public reader::ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    threads_ = std::make_unique<ThreadStore>(Db());
    // A store that cannot open would make every later expectation meaningless, so the test stops
    // here and shows the store's problem.
    ASSERT_TRUE(threads_->Usable()) << threads_->TakeProblem();
  }
  std::string Db() const { return File(kStoreFileName); }

  // Jobs run at once; their answers wait until Deliver, as on the window's loop.
  std::unique_ptr<PageArchive> Open(const std::string& pragmas = "") {
    // The posting function only queues, so an answer never runs inside the call that asked for it.
    auto archive = std::make_unique<PageArchive>(
        Db(), [this](std::function<void()> f) { delivered_.push_back(std::move(f)); },
        Worker::Mode::Inline, pragmas);
    // Problems are collected rather than failing at once, so tests can count how often one was
    // said.
    archive->OnProblem([this](const std::string& p) { problems_.push_back(p); });
    return archive;
  }
  void Deliver() {
    // std::exchange empties delivered_ before the loop, so an answer that posts another one leaves
    // it for the next Deliver instead of changing the vector being walked.
    for (auto& f : std::exchange(delivered_, {})) f();
  }
  SearchAnswer Search(PageArchive& archive, CommentQuery query) {
    std::optional<SearchAnswer> answer;
    // answer stays empty if the archive never posts, which EXPECT_TRUE reports; the default
    // SearchAnswer returned then makes the caller's own checks fail plainly.
    archive.Search(std::move(query), [&](const SearchAnswer& a) { answer = a; });
    Deliver();
    EXPECT_TRUE(answer);
    return answer.value_or(SearchAnswer{});
  }
  static std::vector<std::string> Found(const SearchAnswer& answer) {
    std::vector<std::string> found;
    for (const CommentHit& hit : answer.hits)
      found.push_back(hit.key.Text() + "#" + std::to_string(hit.no));
    return found;
  }

  // The index of the comments' text against the comments themselves: "" when they agree.
  std::string IndexProblem() const {
    sqlite3* db = nullptr;
    // A second connection, apart from the archive's, so the check reads what is on disk.
    sqlite3_open(Db().c_str(), &db);
    char* error = nullptr;
    // SQLite's full-text 'integrity-check' command reports a disagreement as an error, and that
    // error's message becomes the result.
    sqlite3_exec(db, "INSERT INTO comment_text(comment_text, rank) VALUES('integrity-check', 1)",
                 nullptr, nullptr, &error);
    std::string problem = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    return problem;
  }

  std::unique_ptr<ThreadStore> threads_;
  std::vector<std::function<void()>> delivered_;
  std::vector<std::string> problems_;
};

TEST_F(PageArchiveTest, APageIsKeptAsServedAndOnlyItsNewestCopy) {
  auto archive = Open();
  // CP932 with a NUL and bytes past 0x80: kept byte for byte.
  constexpr char kFirst[] = "<html>\x93\x8a\x8d\x65\x94\xd4\x8d\x86 1\0end";
  // sizeof counts the NUL the literal adds at its end, so subtracting one keeps the embedded NUL
  // and the text after it but drops the terminator.
  const std::string first(kFirst, sizeof kFirst - 1);
  archive->SavePage({kPelo, Url(kPelo, 5), "バスの話", "Shift_JIS", first, 1000});
  std::optional<SavedPage> saved = archive->Find(kPelo);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->bytes, first);
  EXPECT_EQ(saved->url, Url(kPelo, 5));
  EXPECT_EQ(saved->charset, "Shift_JIS");
  EXPECT_EQ(saved->title, "バスの話");
  EXPECT_EQ(saved->saved_at, 1000);

  archive->SavePage({kPelo, Url(kPelo, 7), "", "", "seven", 2000});
  EXPECT_EQ(archive->Find(kPelo)->bytes, "seven");
  EXPECT_EQ(archive->Find(kPelo)->title, "バスの話") << "a page without a title keeps the one known";
  // The page of five comments again, from the history: older than the copy kept.
  archive->SavePage({kPelo, Url(kPelo, 5), "", "", "five again", 3000});
  EXPECT_EQ(archive->Find(kPelo)->bytes, "seven");
  // Same count as the kept copy, so the newer save replaces it, bytes and saved_at alike.
  archive->SavePage({kPelo, Url(kPelo, 7), "", "", "seven later", 4000});
  EXPECT_EQ(archive->Find(kPelo)->bytes, "seven later");
  EXPECT_EQ(archive->Find(kPelo)->saved_at, 4000);

  EXPECT_FALSE(archive->Find(kKunedo));
  EXPECT_TRUE(problems_.empty());
  // The next start finds it.
  archive.reset();
  // A fresh archive on the same file, opened after the first one is destroyed, shows the page was
  // written to disk and not only held in memory.
  EXPECT_EQ(Open()->Find(kPelo)->bytes, "seven later");
}

TEST_F(PageArchiveTest, CommentsAreFoundByShortWordsAndPhrasesNewestFirstWithinTheFilters) {
  auto archive = Open();
  // The page gives pelo its title; kunedo's only title comes from the watched list, which the last
  // checks use.
  archive->SavePage({kPelo, Url(kPelo, 3), "バスの話 - pelo熱", "", "<html>", 100});
  threads_->RecordRead(kKunedo, 2, "");
  threads_->SetWatched(kKunedo, true, "屋根のこと");
  archive->IndexComments(
      kPelo,
      {Comment(1, "山田", "2026/12/01 10:00:00", "バスの時刻表が変わった"),
       Comment(2, "鈴木", "2026/12/02 11:00:00", "駅前の工事はいつまで？ 100%"),
       Comment(3, "山田", "2026/12/03 12:00:00", "朝のバスは混む\nBus stop"),
       Comment(4, "高橋", "2026/11/01 08:00:00", "Café")},
      100);
  archive->IndexComments(kKunedo,
                         {Comment(1, "佐藤", "2026/11/30 09:00:00", "時刻表を見た"),
                          Comment(2, "佐藤", "2026/12/04 13:00:00", "バス停の屋根")},
                         100);
  struct Case {
    const char* what;
    CommentQuery query;
    std::vector<std::string> found;
  };
  // Hits come newest posted first: for "バス", kunedo #2 has the latest posted time of the three,
  // then pelo #3, then pelo #1. "NOT" and "(x*" are both three characters, so they reach the
  // index, quoted, and find nothing without an error. The date bounds are inclusive, and the upper
  // one is the last second of its day, which keeps pelo #3 in.
  const Case cases[] = {
      {"two characters: a plain scan", Query("バス"),
       {"kunedo/000777#2", "pelo/012345#3", "pelo/012345#1"}},
      {"one character", Query("駅"), {"pelo/012345#2"}},
      {"three characters: the index", Query("時刻表"), {"pelo/012345#1", "kunedo/000777#1"}},
      {"a phrase", Query("バスの時刻表"), {"pelo/012345#1"}},
      {"a short word and a long one, both required", Query("バス 時刻表"), {"pelo/012345#1"}},
      {"a quoted phrase with a blank, in either case", Query("\"bus STOP\""), {"pelo/012345#3"}},
      {"LIKE's wildcards are only characters", Query("0%"), {"pelo/012345#2"}},
      {"two letters in either case, within a text and at its end", Query("sT"), {"pelo/012345#3"}},
      {"", Query("oP"), {"pelo/012345#3"}},
      {"a letter the index folds its own way: a plain scan", Query("fé"), {"pelo/012345#4"}},
      {"many short words", Query("バ ス は 混 む 朝 の B u s t o p"), {"pelo/012345#3"}},
      {"the index's syntax is only characters", Query("\"NOT\" (x*"), {}},
      {"a room", Query("バス", "kunedo"), {"kunedo/000777#2"}},
      {"a name alone", Query("", "", "山田"), {"pelo/012345#3", "pelo/012345#1"}},
      {"dates", Query("", "", "", 20261202000000, 20261203235959),
       {"pelo/012345#3", "pelo/012345#2"}},
  };
  // The problem is checked for every case, so a query the index rejected would show as a message
  // and not merely as no hits.
  for (const Case& c : cases) {
    const SearchAnswer answer = Search(*archive, c.query);
    EXPECT_EQ(answer.problem, "") << c.what;
    EXPECT_EQ(Found(answer), c.found) << c.what;
  }
  const SearchAnswer one = Search(*archive, Query("屋根"));
  ASSERT_EQ(one.hits.size(), 1u);
  EXPECT_EQ(one.hits[0].title, "屋根のこと") << "the list's title before the page's";
  EXPECT_EQ(one.hits[0].name, "佐藤");
  EXPECT_EQ(one.hits[0].posted, "2026/12/04 13:00:00");
  EXPECT_EQ(one.hits[0].text, "バス停の屋根");
  // pelo is not in the watched list, so the page's saved title is used.
  EXPECT_EQ(Search(*archive, Query("朝の")).hits[0].title, "バスの話 - pelo熱");
}

TEST_F(PageArchiveTest, AChangedCommentIsFoundByItsNewTextAndPagesOfHitsSayWhatFollows) {
  auto archive = Open();
  // Same comment number, indexed again later: the new text replaces the old one in the index
  // instead of sitting beside it.
  archive->IndexComments(kPelo, {Comment(1, "a", "2026/12/01 10:00", "古い文章です")}, 100);
  archive->IndexComments(kPelo, {Comment(1, "a", "2026/12/01 10:00", "新しい文章です")}, 200);
  EXPECT_TRUE(Search(*archive, Query("古い文章")).hits.empty());
  EXPECT_EQ(Found(Search(*archive, Query("新しい文章"))), (std::vector<std::string>{"pelo/012345#1"}));
  // Only the name changed; then nothing did.
  archive->IndexComments(kPelo, {Comment(1, "改名", "2026/12/01 10:00", "新しい文章です")}, 250);
  archive->IndexComments(kPelo, {Comment(1, "改名", "2026/12/01 10:00", "新しい文章です")}, 260);
  EXPECT_EQ(Search(*archive, Query("新しい文章")).hits.at(0).name, "改名");
  // After a rewrite, a name-only change and an unchanged repeat, the index must still agree with
  // its content rows.
  EXPECT_EQ(IndexProblem(), "");

  std::vector<FoundComment> many;
  for (int i = 2; i <= 6; ++i)
    many.push_back(Comment(i, "b", "2026/12/0" + std::to_string(i) + " 10:00", "共通の語 " + std::to_string(i)));
  archive->IndexComments(kPelo, many, 300);
  // Limit 2 and offset 0 give #6 and #5, with more set because three others remain.
  const SearchAnswer first = Search(*archive, Query("共通の語", "", "", 0, 0, 2));
  EXPECT_EQ(Found(first), (std::vector<std::string>{"pelo/012345#6", "pelo/012345#5"}));
  EXPECT_TRUE(first.more);
  // Offset 4 skips #6, #5, #4 and #3, leaving only #2; nothing follows it, so more is false.
  const SearchAnswer last = Search(*archive, Query("共通の語", "", "", 0, 0, 2, 4));
  EXPECT_EQ(Found(last), (std::vector<std::string>{"pelo/012345#2"}));
  EXPECT_FALSE(last.more);
}

TEST_F(PageArchiveTest, ACommentWithoutADateSortsByWhenItWasFirstSeen) {
  auto archive = Open();
  // The header has no date part, so this comment is placed by its seen value, 1,000,000,000, which
  // the expected order shows is taken as later than the other comment's posted time.
  archive->IndexComments(kPelo, {{1, "投稿番号 1　名無し", "日付のない話"}}, 1'000'000'000);
  archive->IndexComments(kKunedo, {Comment(1, "x", "1990/01/01 00:00", "日付のある話")}, 5);
  EXPECT_EQ(Found(Search(*archive, Query("話"))),
            (std::vector<std::string>{"pelo/012345#1", "kunedo/000777#1"}));
}

TEST_F(PageArchiveTest, ASaveThatFailsIsSaidOnceUntilOneSucceeds) {
  // The file may not grow: a page that needs more room fails as on a full disk.
  auto archive = Open("PRAGMA max_page_count=1");
  // 200,000 bytes of noise cannot compress, so they need pages the file may not add.
  archive->SavePage({kPelo, Url(kPelo, 5), "", "", Noise(200'000), 100});
  archive->SavePage({kPelo, Url(kPelo, 6), "", "", Noise(200'000), 200});
  Deliver();
  // Two failures give one problem, because no save succeeded between them.
  ASSERT_EQ(problems_.size(), 1u);
  EXPECT_NE(problems_[0].find("ディスクに空きがありません"), std::string::npos) << problems_[0];
  EXPECT_FALSE(archive->Find(kPelo));
  // A small page fits where the store already has room; then a big one fails anew.
  archive->SavePage({kKunedo, Url(kKunedo, 1), "", "", "small", 300});
  archive->SavePage({kPelo, Url(kPelo, 7), "", "", Noise(200'000), 400});
  Deliver();
  EXPECT_EQ(problems_.size(), 2u);
  EXPECT_EQ(archive->Find(kKunedo)->bytes, "small");
}

TEST_F(PageArchiveTest, DroppingOldPagesTakesTheirCommentsAndGivesTheSpaceBack) {
  auto archive = Open();
  // 2,000,000 bytes of noise, so dropping this page should free well over 1,500,000 bytes of file.
  archive->SavePage({kPelo, Url(kPelo, 1), "", "", Noise(2'000'000), 1000});
  archive->IndexComments(kPelo, {Comment(1, "a", "2026/12/01 10:00", "古いスレッドの話")}, 1000);
  archive->SavePage({kKunedo, Url(kKunedo, 1), "", "", "new", 5000});
  archive->IndexComments(kKunedo, {Comment(1, "b", "2026/12/05 10:00", "新しいスレッドの話")}, 5000);
  // Comments whose page was never saved go by when they were seen.
  const ThreadKey unsaved{"oruki", "000100"};
  // With no date, these comments are placed by their seen values, 1000 and 5000, one on each side
  // of the cutoff of 3000.
  archive->IndexComments(unsaved, {Comment(1, "c", "", "ページのない古い話")}, 1000);
  archive->IndexComments(unsaved, {Comment(2, "c", "", "ページのない新しい話")}, 5000);
  std::optional<ArchiveSize> before;
  // Asked before DropBefore, so before holds the sizes from ahead of the drop; both answers arrive
  // at the one Deliver.
  archive->Measure([&](const ArchiveSize& s) { before = s; });
  std::optional<DropAnswer> dropped;
  archive->DropBefore(3000, [&](const DropAnswer& d) { dropped = d; });
  Deliver();
  ASSERT_TRUE(before && dropped);
  // Four comments: pelo #1, kunedo #1 and the two unsaved ones; the oldest is pelo's 1000.
  EXPECT_EQ(before->pages, 2);
  EXPECT_EQ(before->comments, 4);
  EXPECT_EQ(before->oldest, 1000);
  EXPECT_EQ(dropped->problem, "");
  // Below 3000 fall pelo's page and its comment, plus the unsaved comment seen at 1000: one page
  // and two comments, leaving kunedo's 5000 as the oldest.
  EXPECT_EQ(dropped->pages, 1);
  EXPECT_EQ(dropped->comments, 2);
  EXPECT_EQ(dropped->size.pages, 1);
  EXPECT_EQ(dropped->size.oldest, 5000);
  // The file itself shrinks, so freed pages are handed back rather than kept inside the file.
  EXPECT_LT(dropped->size.file_bytes, before->file_bytes - 1'500'000);
  EXPECT_FALSE(archive->Find(kPelo));
  EXPECT_TRUE(archive->Find(kKunedo));
  EXPECT_EQ(Found(Search(*archive, Query("スレッドの話"))), (std::vector<std::string>{"kunedo/000777#1"}));
  EXPECT_EQ(Found(Search(*archive, Query("ページのない"))), (std::vector<std::string>{"oruki/000100#2"}));
  EXPECT_EQ(IndexProblem(), "");
}

TEST_F(PageArchiveTest, TheOfferWhenTheListCannotBeHadIsTheWatchedThenTheRecentlySaved) {
  auto archive = Open();
  const ThreadKey watched_only{"oruki", "000100"};
  threads_->SetWatched(watched_only, true, "お気に入り");
  // A watched thread with no saved page; this check gives it the count 12 that is expected below.
  threads_->RecordCounts({{watched_only, 12, ""}}, 1);
  const ThreadKey a{"pelo", "000001"}, b{"pelo", "000002"}, c{"pelo", "000003"};
  archive->SavePage({a, Url(a, 1), "A", "", "a", 100});
  archive->SavePage({b, Url(b, 2), "B", "", "b", 200});
  archive->SavePage({c, Url(c, 3), "C", "", "c", 300});
  threads_->SetWatched(c, true);
  // With 1, both watched threads come first, then a single other saved page, b, the newer of a and
  // b, so a is left out.
  const std::vector<OfferedThread> offered = archive->Offered(1);
  ASSERT_EQ(offered.size(), 3u);
  EXPECT_EQ(offered[0].key, c);
  EXPECT_TRUE(offered[0].watched);
  EXPECT_EQ(offered[0].url, Url(c, 3));
  EXPECT_EQ(offered[1].key, watched_only);
  EXPECT_EQ(offered[1].title, "お気に入り");
  EXPECT_EQ(offered[1].url, "") << "no page saved";
  EXPECT_EQ(offered[1].count, 12);
  EXPECT_EQ(offered[2].key, b) << "then the most recent of the others";
  EXPECT_FALSE(offered[2].watched);
}

TEST_F(PageArchiveTest, SavesQueuedOnTheSavingThreadAreAllKeptWhenTheArchiveCloses) {
  std::mutex mutex;
  std::vector<std::function<void()>> answers;
  {
    // No mode is given here, unlike in Open, so jobs go to the archive's saving thread and answers
    // come from there; the mutex guards answers between that thread and this loop.
    PageArchive archive(Db(), [&](std::function<void()> f) {
      std::lock_guard lock(mutex);
      answers.push_back(std::move(f));
    });
    for (int i = 1; i <= 30; ++i) {
      // Keys run from "000101" to "000130": a value below 10 gets a zero pad, so 5 gives "000105"
      // and 12 gives "000112".
      const ThreadKey key{"tabeno", "0001" + std::string(i < 10 ? "0" : "") + std::to_string(i)};
      archive.SavePage({key, Url(key, i), "", "", "page " + std::to_string(i), i});
      archive.IndexComments(key, {Comment(1, "n", "2026/12/01 10:00", "並んだ保存 " + std::to_string(i))}, i);
    }
    // A search meanwhile runs on a thread of its own and answers through the window's loop.
    std::optional<SearchAnswer> answer;
    archive.Search(Query("並んだ保存"), [&](const SearchAnswer& a) { answer = a; });
    // Runs queued answers every 5 ms until the search answers or ten seconds pass; swapping under
    // the lock lets them run without holding it.
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !answer && std::chrono::steady_clock::now() < deadline;) {
      std::vector<std::function<void()>> now;
      {
        std::lock_guard lock(mutex);
        now.swap(answers);
      }
      for (auto& f : now) f();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->problem, "");
  }
  auto again = Open();
  for (int i = 1; i <= 30; ++i) {
    const ThreadKey key{"tabeno", "0001" + std::string(i < 10 ? "0" : "") + std::to_string(i)};
    ASSERT_TRUE(again->Find(key)) << i;
  }
  // A limit of 100 is above 30, so every comment indexed before the close can appear in one
  // answer.
  EXPECT_EQ(Search(*again, Query("並んだ保存", "", "", 0, 0, 100)).hits.size(), 30u);
}

TEST_F(PageArchiveTest, AStoreMadeBeforePagesWereSavedGetsTheirTablesAndKeepsItsRows) {
  // Written before the tables are dropped, to show the upgrade keeps older rows.
  threads_->RecordRead(kPelo, 42, "前からのスレッド");
  threads_.reset();
  // The store as the release before made it: no pages, no index, no space given back.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Db().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "DROP TABLE comment_text; DROP TABLE saved_comments; DROP TABLE saved_pages;"
                         "PRAGMA user_version=1; PRAGMA auto_vacuum=NONE; VACUUM;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  // Reopening finds user_version 1 and must add the page tables and the index while keeping the
  // read count.
  threads_ = std::make_unique<ThreadStore>(Db());
  ASSERT_TRUE(threads_->Usable()) << threads_->TakeProblem();
  EXPECT_EQ(threads_->Find(kPelo)->read_count, 42);
  auto archive = Open();
  archive->SavePage({kPelo, Url(kPelo, 42), "", "", "kept", 1});
  archive->IndexComments(kPelo, {Comment(1, "a", "2026/12/01 10:00", "移ったあとの話")}, 1);
  EXPECT_EQ(archive->Find(kPelo)->bytes, "kept");
  EXPECT_EQ(Search(*archive, Query("移ったあと")).hits.size(), 1u);
  ASSERT_EQ(sqlite3_open(Db().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA auto_vacuum", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  // 2 is SQLite's value for incremental auto_vacuum, which a file that already has tables gets
  // only by being rebuilt.
  EXPECT_EQ(sqlite3_column_int(s, 0), 2) << "incremental";
  sqlite3_finalize(s);
  sqlite3_close(db);
}

}  // namespace
TEST_F(PageArchiveTest, AShortWordFindsItsNewestHitsWhereverTheyAre) {
  auto archive = Open();
  // More comments than the newest rows looked through first; "端" in the oldest and the
  // newest, "稀" only in the two oldest, "常" in every one.
  std::vector<FoundComment> many;
  // 5100 comments, with "端" in the first and the last, so a search must reach both ends.
  for (int i = 1; i <= 5100; ++i) {
    std::string text = "常";
    if (i <= 2) text += "稀";
    if (i == 1 || i == 5100) text += "端";
    many.push_back({i, "投稿番号 " + std::to_string(i) + "　名無し", text});
  }
  // All have no date and share the seen value 100; the order below follows the comment number,
  // newest first.
  archive->IndexComments(kPelo, many, 100);
  EXPECT_EQ(Found(Search(*archive, Query("稀"))),
            (std::vector<std::string>{"pelo/012345#2", "pelo/012345#1"}));
  EXPECT_EQ(Found(Search(*archive, Query("端"))),
            (std::vector<std::string>{"pelo/012345#5100", "pelo/012345#1"}));
  // Limit 3 returns the three highest numbers, and more is set because 5097 others also match.
  const SearchAnswer common = Search(*archive, Query("常", "", "", 0, 0, 3));
  EXPECT_EQ(Found(common), (std::vector<std::string>{"pelo/012345#5100", "pelo/012345#5099",
                                                     "pelo/012345#5098"}));
  EXPECT_TRUE(common.more);
}

TEST_F(PageArchiveTest, TheWindowsChangesLeaveFoldingTheJournalToTheSavingThread) {
  const auto journal_pages = [&] {
    std::error_code ec;
    // Size of the write-ahead log beside the database; a missing file counts as zero pages.
    const auto bytes = std::filesystem::file_size(Db() + "-wal", ec);
    return ec ? 0 : static_cast<int>(bytes / 4096);
  };
  const auto commit = [&](int from, int count) {
    for (int i = from; i < from + count; ++i)
      ASSERT_TRUE(threads_->RecordRead({"pelo", std::to_string(100000 + i)}, i, "t"));
  };
  // Asked, not done: the journal goes on growing past a fold's worth.
  int asked = 0;
  // The callback only counts, so folds the store asks for never happen and the journal keeps
  // growing.
  threads_->FoldJournalWith([&] { ++asked; });
  commit(0, 2500);
  EXPECT_GT(asked, 0);
  // The log's size after 2500 commits, used below as the ceiling.
  const int grown = journal_pages();
  EXPECT_GT(grown, 1100);
  // Done on the saving thread: the journal starts again from its beginning.
  auto archive = Open();
  // Now each request folds on the archive's saving thread, so the log is reused from its start
  // instead of growing.
  threads_->FoldJournalWith([&] { archive->FoldJournal(); });
  commit(2500, 2500);
  // 50 pages of slack over grown; the first 2500 commits alone grew the log past 1100 pages.
  EXPECT_LE(journal_pages(), grown + 50);
  // The last commit, i of 4999, wrote key 104999 with count 4999, so the writes kept going through
  // while folding.
  EXPECT_EQ(threads_->Find({"pelo", "104999"})->read_count, 4999);
}

}  // namespace nobaru::store
