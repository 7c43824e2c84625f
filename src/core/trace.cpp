#include "core/trace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace nobaru::trace {

namespace {

std::FILE* OpenTraceFile() {
  const char* path = std::getenv("NOBARU_TRACE");
  if (!path || !*path) return nullptr;
  std::FILE* file = std::fopen(path, "a");
  if (!file) std::fprintf(stderr, "nobaru: cannot write the trace to %s\n", path);
  return file;
}

std::FILE* const trace_file = OpenTraceFile();

struct PhaseState {
  std::string name = "start";
  std::int64_t longest_us = 0;
};
PhaseState phase;

// A stall this long is written with what came last before it, to name it.
constexpr std::int64_t kNamedStallUs = 50000;
std::string last_event;

void WriteLine(std::int64_t at, std::string_view event, std::string_view detail) {
  std::fprintf(trace_file, "%lld %.*s%s%.*s\n", static_cast<long long>(at),
               static_cast<int>(event.size()), event.data(), detail.empty() ? "" : " ",
               static_cast<int>(detail.size()), detail.data());
  // A benchmark reads the file while the program runs, and may end it at any time.
  std::fflush(trace_file);
}

}  // namespace

namespace detail {

const bool kOn = trace_file != nullptr;

void Write(std::string_view event, std::string_view detail) {
  WriteLine(NowUs(), event, detail);
  last_event.assign(event);
  if (!detail.empty()) last_event.append(" ").append(detail.substr(0, 160));
}

void StartPhase(std::string_view name) {
  WriteLine(NowUs(), "gap", phase.name + " " + std::to_string(phase.longest_us));
  phase = {std::string(name), 0};
}

void Gap(std::int64_t gap_us) {
  if (gap_us > phase.longest_us) phase.longest_us = gap_us;
  if (gap_us >= kNamedStallUs)
    WriteLine(NowUs(), "stall", std::to_string(gap_us) + " " + phase.name + " after " + last_event);
}

}  // namespace detail

std::int64_t NowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace nobaru::trace
