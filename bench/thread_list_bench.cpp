// The thread-list rewrite on list pages of growing size, beside the least any
// character-counting rewrite must do with the same text.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "board/thread_list.h"
#include "core/cp932.h"

namespace {

constexpr std::string_view kBase = "http://127.0.0.1:8931/";

// A list page of at least `bytes` bytes: a header with the marker, then list lines
// that each carry "../", two "<small>" and a "target=".
std::string ListPage(std::size_t bytes) {
  static const char* const titles[] = {"【雑談】今日の天気について語るスレ",
                                       "クネ熱 定例会のお知らせ", "新しいお店ができたらしい",
                                       "ラーメン屋情報その１２", "リマソ熱：週末どこ行く？"};
  std::string page = "<html><head><title>リマ熱 スレッド一覧</title></head><body>";
  page += std::string(300, ' ');
  page += "<table>\r\n";
  for (std::uint32_t n = 1; page.size() < bytes; ++n) {
    page += "<tr><td><small>";
    page += std::to_string(n);
    page += ":</small></td><td><a href=\"../kunedo/";
    page += std::to_string(1000000 + n);
    page += ".html\" target=\"_blank\">";
    page += titles[n % 5];
    page += " (";
    page += std::to_string(n % 1000);
    page += ")</a></td><td><small>2002/01/11 21:05</small></td></tr>\r\n";
  }
  page += "</table></body></html>";
  return page;
}

void BM_Rewrite(benchmark::State& state) {
  const std::string page = ListPage(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string out = nobaru::board::RewriteThreadList(page, kBase);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// What the list command runs: the four steps one after the other, each on the whole
// text, then the encoding of the list file. A step that went quadratic hides here even
// when the combined function stays linear.
void BM_HandlerSteps(benchmark::State& state) {
  const std::string page = ListPage(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string out = nobaru::board::CutHeader(page);
    out = nobaru::board::MakeLinksAbsolute(out, kBase);
    out = nobaru::board::RemoveSmallTags(out);
    out = nobaru::board::RemoveTargets(out);
    std::string file = nobaru::Utf8ToCp932(out, nobaru::Unmappable::NumericReference);
    benchmark::DoNotOptimize(file.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// The floor: a copy of the page through characters and back. The rewrite counts
// positions in characters, so decoding and re-encoding is work no correct version
// can skip; a bare byte copy would only measure memory bandwidth.
void BM_Floor(benchmark::State& state) {
  const std::string page = ListPage(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string copy = page;
    std::string out = nobaru::U32ToUtf8(nobaru::Utf8ToU32(copy));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// For reference only: a bare byte copy.
void BM_ByteCopy(benchmark::State& state) {
  const std::string page = ListPage(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string copy = page;
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

constexpr std::int64_t kSizes[] = {32 << 10, 1 << 20, 8 << 20};

void Sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t size : kSizes) b->Arg(size);
  b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_Rewrite)->Apply(Sizes);
BENCHMARK(BM_HandlerSteps)->Apply(Sizes);
BENCHMARK(BM_Floor)->Apply(Sizes);
BENCHMARK(BM_ByteCopy)->Apply(Sizes);

BENCHMARK_MAIN();
