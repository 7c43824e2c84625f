#pragma once

namespace nobaru::platform::gtk {

// With the trace on: a 5 ms tick on the main loop whose longest gap per phase goes into
// the trace, and the program's start with its wall-clock time, so that a benchmark can add
// the time before main(). Does nothing with the trace off.
void StartTraceLoopWatch();

}  // namespace nobaru::platform::gtk
