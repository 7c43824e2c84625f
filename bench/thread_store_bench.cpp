// Opening a thread: what the store reads and writes (the thread's record, one change)
// beside what the files it replaced cost (read_counts.txt read and rewritten whole,
// own_comments.txt read), and the floor: reading one such file's bytes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/text_file.h"
#include "store/thread_store.h"

namespace {

namespace fs = std::filesystem;

// As many threads as the files kept at most: 600 counts, 500 threads of own comments.
constexpr int kThreads = 600, kOwnThreads = 500;

struct Folder {
  Folder() {
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<std::string> counts, own;
    for (int i = 0; i < kThreads; ++i) {
      const std::string number = std::to_string(100000 + i).substr(0, 6);
      counts.push_back("kunedo," + number + "," + std::to_string(100 + i));
      if (i < kOwnThreads) own.push_back("kunedo," + number + ",3,17,42");
    }
    nobaru::WriteTextLines(Path("read_counts.txt"), counts);
    nobaru::WriteTextLines(Path("own_comments.txt"), own);
  }
  ~Folder() { fs::remove_all(dir); }
  std::string Path(const char* name) const { return (dir / name).string(); }
  const fs::path dir = fs::temp_directory_path() / ("nobaru-bench-" + std::to_string(getpid()));
};

Folder& Files() {
  static Folder folder;
  return folder;
}

// What an opening did before the store: the full count looked up and recorded in
// read_counts.txt (read whole, rewritten whole), the own comments looked up.
void BM_OpenWithFiles(benchmark::State& state) {
  const Folder& f = Files();
  int i = 0;
  for (auto _ : state) {
    std::vector<std::string> lines = nobaru::ReadTextLines(f.Path("read_counts.txt"));
    const std::string prefix = "kunedo," + std::to_string(100000 + i % kThreads) + ",";
    for (auto& line : lines)
      if (line.starts_with(prefix)) line = prefix + std::to_string(200 + i % 50);
    nobaru::WriteTextLines(f.Path("read_counts.txt"), lines);
    std::vector<std::string> own = nobaru::ReadTextLines(f.Path("own_comments.txt"));
    benchmark::DoNotOptimize(own.data());
    ++i;
  }
}

// The same with the store: the thread's record read, and how far it was read written.
void BM_OpenWithStore(benchmark::State& state) {
  const Folder& f = Files();
  nobaru::store::ThreadStore store(f.Path("bench.db"),
                                   {f.Path("read_counts.txt"), f.Path("own_comments.txt")});
  if (!store.Usable()) {
    state.SkipWithError(store.TakeProblem().c_str());
    return;
  }
  int i = 0;
  for (auto _ : state) {
    const nobaru::board::ThreadKey key{"kunedo", std::to_string(100000 + i % kThreads)};
    auto record = store.Find(key);
    benchmark::DoNotOptimize(record);
    store.RecordRead(key, 200 + i % 50, "");
    ++i;
  }
}

// The least any opening from files must do: read one of them.
void BM_FileReadFloor(benchmark::State& state) {
  const Folder& f = Files();
  for (auto _ : state) {
    std::string bytes = nobaru::ReadFileBytes(f.Path("read_counts.txt"));
    benchmark::DoNotOptimize(bytes.data());
  }
}

}  // namespace

BENCHMARK(BM_OpenWithFiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenWithStore)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FileReadFloor)->Unit(benchmark::kMicrosecond);
