// The trace the window benchmark reads: with NOBARU_TRACE the client names both panes'
// loads and, on SIGUSR2, runs one round of list, thread and back, marking its steps.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "client_process.h"
#include "core/text_file.h"
#include "platform/gtk/nested_wait.h"
#include "support/board_process.h"

namespace nobaru::e2e {
namespace {

using namespace std::chrono_literals;
using platform::gtk::WaitUntil;

std::string Trace(const std::string& path) {
  try {
    return ReadFileBytes(path);
  } catch (...) {
    return "";
  }
}

// The events of the trace in their order (the second word of each line).
std::vector<std::string> Events(const std::string& trace) {
  std::vector<std::string> events;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string at, event;
    words >> at >> event;
    events.push_back(event);
  }
  return events;
}

std::size_t Position(const std::vector<std::string>& events, const std::string& event) {
  for (std::size_t i = 0; i < events.size(); ++i)
    if (events[i] == event) return i;
  return events.size();
}

TEST(Trace, NamesThePaneLoadsAndARoundOfTheList) {
  testing::BoardProcess board;
  const std::string dir = TempFolder("nobaru-trace-XXXXXX");
  const std::string trace = dir + "trace.txt";
  const std::string sites = board.SitesUrl();
  auto vars = board.ClientEnvironment();
  vars["NOBARU_TRACE"] = trace;
  RunningClient client({NOBARU_CLIENT_BINARY, "--dir", dir}, Environment(vars),
                       dir + "stderr.txt");
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::string t = Trace(trace);
        // The second pane may go on to the home page before its help page has finished.
        return t.find(" finished WB1 " + sites + "help/index.htm") != std::string::npos &&
               t.find(" finished WB2 " + sites) != std::string::npos;
      },
      30s))
      << Trace(trace) << client.Stderr();
  EXPECT_EQ(Events(Trace(trace)).front(), "start");

  kill(client.pid(), SIGUSR2);
  ASSERT_TRUE(WaitUntil([&] { return Trace(trace).find(" round-done") != std::string::npos; },
                        60s))
      << Trace(trace) << client.Stderr();
  const std::string t = Trace(trace);
  EXPECT_NE(t.find(" finished WB1 file://" + dir + "wb1.htm"), std::string::npos) << t;
  EXPECT_NE(t.find(" gap list-fetch "), std::string::npos) << t;
  const auto events = Events(t);
  const std::vector<std::string> in_order{"list-click", "fetch-start", "fetched",    "wb1-written",
                                          "list-shown", "thread-click", "back-click", "round-done"};
  for (std::size_t i = 1; i < in_order.size(); ++i)
    EXPECT_LT(Position(events, in_order[i - 1]), Position(events, in_order[i]))
        << in_order[i - 1] << " before " << in_order[i] << "\n"
        << t;
  EXPECT_EQ(client.Stop(), 0) << client.Stderr();
}

}  // namespace
}  // namespace nobaru::e2e
