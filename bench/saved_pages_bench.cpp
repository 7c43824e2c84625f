// Everything read stays readable: the log search over 100,000 saved comments (100 threads
// of 1,000) to its first screen of hits, for words of one, two and more characters, beside
// the floor of a plain scan of the same texts in memory; saving a page of 1,000 comments
// (the work on the saving thread, what the window's thread spends handing it over, and how
// long the window's own store changes wait meanwhile, beside the same changes alone); and
// the store's size per 1,000 comments saved and indexed.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "store/page_archive.h"
#include "store/thread_store.h"

namespace {

namespace fs = std::filesystem;
using nobaru::board::ThreadKey;
using namespace nobaru::store;

constexpr int kThreads = 100, kPerThread = 1000;

// The queries timed, by kind; "バス停の屋根" and its "屋根" and "停" are rare, "の" is everywhere.
const char* const kQueries[] = {"の", "駅", "バス", "屋根", "停", "時刻表", "バス停の屋根"};

// Comment texts made of everyday phrases, the same every run.
class Texts {
 public:
  Texts() : random_(2026) {}
  std::string Next() {
    static const char* const kPhrases[] = {
        "今日は", "雨が降って", "バスが遅れた", "駅前の", "新しいお店", "行ってみた",
        "ありがとうございます", "そうですね", "時刻表が変わって", "朝の", "工事中", "らしい",
        "みんなで", "週末に", "楽しかった", "また", "よろしく", "お祭りの", "準備が",
        "始まりました", "写真を", "撮りに", "公園の", "桜が", "きれい", "でした", "。", "、",
        "夕方から", "晴れ", "寒い", "ですね", "明日は", "どうでしょう", "買い物", "帰り道"};
    std::uniform_int_distribution<int> phrase(0, static_cast<int>(std::size(kPhrases)) - 1);
    std::uniform_int_distribution<int> length(8, 30);
    std::string text;
    const int n = length(random_);
    for (int i = 0; i < n; ++i) {
      text += kPhrases[phrase(random_)];
      if (i % 9 == 8) text += "\n";
    }
    // Now and then a word nothing else has.
    if (random_() % 5000 == 0) text += "バス停の屋根";
    if (random_() % 700 == 0) text += "駅";
    return text;
  }

 private:
  std::mt19937 random_;
};

ThreadKey Key(int thread) {
  char number[16];
  std::snprintf(number, sizeof number, "%06d", 200000 + thread);
  return {"kunedo", number};
}

std::string Url(const ThreadKey& key, int count) { return key.PageUrl("http://board.test/", count); }

// A page of `count` comments as the board serves it, and the comments found in it.
struct Page {
  std::string bytes;
  std::vector<FoundComment> comments;
};

Page MakePage(Texts& texts, int count, int day) {
  Page page;
  page.bytes = "<html><head><title>スレッド</title></head><body>\n";
  for (int no = 1; no <= count; ++no) {
    char date[32];
    std::snprintf(date, sizeof date, "2026/%02d/%02d %02d:%02d:00", 1 + day % 12, 1 + day % 28,
                  no / 60 % 24, no % 60);
    FoundComment c{no, "投稿番号 " + std::to_string(no) + "　名無しさん" + std::to_string(no % 50) +
                           "　" + date,
                   texts.Next()};
    page.bytes += "<hr><p>" + c.label + "</p><blockquote>" + c.text + "</blockquote>\n";
    page.comments.push_back(std::move(c));
  }
  page.bytes += "</body></html>\n";
  return page;
}

void Now(std::function<void()> f) { f(); }

struct Corpus {
  Corpus() {
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
      ThreadStore threads(Path());
      PageArchive archive(Path(), &Now, Worker::Mode::Inline);
      Texts texts;
      for (int t = 0; t < kThreads; ++t) {
        Page page = MakePage(texts, kPerThread, t);
        for (const FoundComment& c : page.comments) in_memory.push_back(c.text);
        archive.SavePage({Key(t), Url(Key(t), kPerThread), "スレッド", "", page.bytes, 1000 + t});
        archive.IndexComments(Key(t), page.comments, 1000 + t);
      }
    }
    // Measured closed: the last connection's close moves the journal into the file, as
    // the program's end does. Whatever journal is left counts too.
    std::error_code ec;
    const auto size = [&](const std::string& path) {
      const auto n = fs::file_size(path, ec);
      return ec ? 0.0 : static_cast<double>(n);
    };
    bytes = size(Path()) + size(Path() + "-wal");
  }
  ~Corpus() { fs::remove_all(dir); }
  std::string Path() const { return (dir / kStoreFileName).string(); }

  const fs::path dir =
      fs::temp_directory_path() / ("nobaru-saved-bench-" + std::to_string(getpid()));
  std::vector<std::string> in_memory;  // the same texts, oldest first
  double bytes = 0;
};

Corpus& TheCorpus() {
  static Corpus corpus;
  return corpus;
}

// The first screen of hits for a query, as the search window asks it.
void BM_SearchFirstScreen(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  PageArchive archive(corpus.Path(), &Now, Worker::Mode::Inline);
  CommentQuery query;
  query.text = kQueries[state.range(0)];
  std::size_t hits = 0;
  for (auto _ : state) {
    archive.Search(query, [&](const SearchAnswer& a) {
      if (!a.problem.empty()) state.SkipWithError(a.problem.c_str());
      hits = a.hits.size();
    });
  }
  state.SetLabel(query.text);
  state.counters["hits"] = static_cast<double>(hits);
}

// The floor: the same texts in memory, every one looked through for the word.
void BM_ScanFloor(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  const std::string word = kQueries[state.range(0)];
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (auto it = corpus.in_memory.rbegin(); it != corpus.in_memory.rend(); ++it)
      if (it->find(word) != std::string::npos) ++found;
    benchmark::DoNotOptimize(found);
  }
  state.SetLabel(word);
  state.counters["matches"] = static_cast<double>(found);
}

// The store's size on disk, per 1,000 comments saved (with their page) and indexed.
void BM_SizePerThousand(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  for (auto _ : state) benchmark::DoNotOptimize(corpus.bytes);
  state.counters["bytes_per_1000"] = corpus.bytes / (kThreads * kPerThread / 1000.0);
}

struct SaveFolder {
  SaveFolder() {
    fs::remove_all(dir);
    fs::create_directories(dir);
    ThreadStore make(Path());
  }
  ~SaveFolder() { fs::remove_all(dir); }
  std::string Path() const { return (dir / kStoreFileName).string(); }
  const fs::path dir = fs::temp_directory_path() / ("nobaru-save-bench-" + std::to_string(getpid()));
};

// The work of saving a page of 1,000 comments (compressing, writing, indexing), on the
// saving thread: a thread seen for the first time (arg 0), or again unchanged (arg 1).
void BM_SavePage1000(benchmark::State& state) {
  SaveFolder folder;
  PageArchive archive(folder.Path(), &Now, Worker::Mode::Inline);
  Texts texts;
  const Page page = MakePage(texts, kPerThread, 1);
  int thread = 0;
  if (state.range(0) == 1) {
    archive.SavePage({Key(0), Url(Key(0), kPerThread), "", "", page.bytes, 1});
    archive.IndexComments(Key(0), page.comments, 1);
  }
  for (auto _ : state) {
    const ThreadKey key = Key(state.range(0) == 1 ? 0 : ++thread);
    archive.SavePage({key, Url(key, kPerThread), "", "", page.bytes, thread});
    archive.IndexComments(key, page.comments, thread);
  }
  state.counters["page_bytes"] = static_cast<double>(page.bytes.size());
}

// What the window's thread spends on a save: handing the page and its comments over.
void BM_SaveHandOver(benchmark::State& state) {
  SaveFolder folder;
  PageArchive archive(folder.Path(), &Now);
  Texts texts;
  const Page page = MakePage(texts, kPerThread, 1);
  int thread = 0;
  for (auto _ : state) {
    const ThreadKey key = Key(++thread);
    archive.SavePage({key, Url(key, kPerThread), "", "", page.bytes, thread});
    archive.IndexComments(key, page.comments, thread);
    state.PauseTiming();
    while (archive.SavesPending() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    state.ResumeTiming();
  }
}

// The longest the window's own store change (how far a thread was read) waits while a
// page of 1,000 comments is saved (arg 1), beside the same changes with nothing saved
// (arg 0): the stall the window would see.
void BM_StoreChangeDuringSave(benchmark::State& state) {
  SaveFolder folder;
  ThreadStore threads(folder.Path());
  PageArchive archive(folder.Path(), &Now);
  threads.FoldJournalWith([&] { archive.FoldJournal(); });  // as the window has it
  Texts texts;
  const Page page = MakePage(texts, kPerThread, 1);
  double longest = 0;
  int thread = 0;
  for (auto _ : state) {
    const ThreadKey key = Key(++thread);
    if (state.range(0) == 1) {
      archive.SavePage({key, Url(key, kPerThread), "", "", page.bytes, thread});
      archive.IndexComments(key, page.comments, thread);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
    do {
      const auto start = std::chrono::steady_clock::now();
      threads.RecordRead(Key(thread % 7), thread, "");
      longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
    } while (archive.SavesPending() > 0 || std::chrono::steady_clock::now() < until);
  }
  state.counters["longest_ms"] = longest;
}

}  // namespace

BENCHMARK(BM_SearchFirstScreen)->DenseRange(0, std::size(kQueries) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFloor)->DenseRange(0, std::size(kQueries) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SizePerThousand)->Iterations(1);
BENCHMARK(BM_SavePage1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveHandOver)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreChangeDuringSave)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);
