#pragma once

// Timestamps of what the program does, for the side-by-side window benchmark.
// NOBARU_TRACE=<file> turns it on; unset, every call is one test of a constant flag.
// A line: "<monotonic µs> <event> [detail]", on the clock g_get_monotonic_time() reads.

#include <cstdint>
#include <string_view>

namespace nobaru::trace {

namespace detail {
extern const bool kOn;
void Write(std::string_view event, std::string_view detail);
void StartPhase(std::string_view name);
void Gap(std::int64_t gap_us);
}  // namespace detail

inline bool On() { return detail::kOn; }

// The monotonic clock, in µs.
std::int64_t NowUs();

inline void Mark(std::string_view event, std::string_view detail = {}) {
  if (On()) detail::Write(event, detail);
}

// Ends the running phase, writing its longest main-loop gap as "gap <phase> <µs>", and
// begins the named one.
inline void Phase(std::string_view name) {
  if (On()) detail::StartPhase(name);
}

// One gap between two ticks of the loop watcher; one of 50 ms or more is written as
// "stall <µs> <phase> after <the last event before it>".
inline void NoteGap(std::int64_t gap_us) {
  if (On()) detail::Gap(gap_us);
}

}  // namespace nobaru::trace
