// The real client killed with SIGKILL at varied moments of start-up, a list, a thread
// arrival and the closing write: each file it keeps is afterwards absent (when it was
// before), as it was, or a whole new one, never torn; no temporary file of an interrupted
// write outlives the next start; and the thread store opens whole, with everything that
// was committed to it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client_process.h"
#include "main_window/form_main_layout.h"
#include "platform/folder_lock.h"
#include "platform/gtk/twips.h"
#include "store/page_archive.h"
#include "store/thread_store.h"
#include "tests/support/board_process.h"

namespace nobaru::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// At least this many rounds; more while the time allows, up to the budget.
constexpr int kMinRounds = 30;
constexpr int kMaxRounds = 48;
constexpr auto kTimeCap = 100s;

// The files a round may write; any other file must stay as it was.
const std::vector<std::string> kKeptFiles = {"nobaru.ini",  "window.ini",     "wb1.htm",
                                             "comment.htm", "log/kunedo.log", "log/update.log"};

const std::string kIni =
    "\x8e\x52\x93\x63\r\nhimitsu\r\nyamada@example.jp\r\n\r\n2001/12/24 21:05:33\r\n"
    " 1 \r\n 0 \r\n 1 \r\n 1 \r\n 0 \r\n 1 \r\n";  // handle 山田 in CP932

// What the atomic writer names its temporary files: "<name>.tmp-" and six characters.
bool IsTemporary(const std::string& name) {
  static const std::regex pattern(R"(.+\.tmp-[A-Za-z0-9]{6})");
  return std::regex_match(name, pattern);
}

struct Kept {
  std::string bytes;
  // A whole write replaces the file: a new inode even where the bytes are the same.
  std::uintmax_t inode = 0;
};

// The files the client keeps, relative to the program folder: its own files at the top
// and in "log/". The lock is no content and other folders are not its files.
std::map<std::string, Kept> Files(const std::string& dir) {
  std::map<std::string, Kept> files;
  for (const std::string sub : {"", "log/"}) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir + sub, ec)) {
      const std::string name = sub + entry.path().filename().string();
      if (!entry.is_regular_file() || name == platform::kFolderLockFileName) continue;
      // The store is written in place, by SQLite's own journal: checked on its own.
      if (name.starts_with(store::kStoreFileName)) continue;
      try {
        struct stat st {};
        if (stat((dir + name).c_str(), &st) != 0) continue;
        files[name] = {ReadFileBytes(dir + name), st.st_ino};
      } catch (const Failure&) {
        // Gone between the listing and the reading: absent.
      }
    }
  }
  return files;
}

std::vector<std::string> Temporaries(const std::map<std::string, Kept>& files) {
  std::vector<std::string> found;
  for (const auto& [name, bytes] : files)
    if (IsTemporary(fs::path(name).filename().string())) found.push_back(name);
  return found;
}

std::size_t CrLfLines(const std::string& bytes) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos; at += 2) ++n;
  return n;
}

bool EndsWith(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Whether `bytes` is what one whole write of the file gives.
bool Complete(const std::string& name, const std::string& bytes) {
  // Lines of "room,thread,n,…", none when every thread has been forgotten.
  if (name == "read_counts.txt" || name == "own_comments.txt")
    return std::regex_match(bytes, std::regex("([A-Za-z0-9_-]+,[A-Za-z0-9_-]+(,[0-9]+)+\r\n)*"));
  if (!EndsWith(bytes, "\r\n")) return false;
  if (name == "nobaru.ini") return CrLfLines(bytes) == 11;
  // Width and height, then the panes' text sizes (earlier builds wrote only the size).
  if (name == "window.ini")
    return std::regex_match(bytes, std::regex("[0-9]+\r\n[0-9]+\r\n([0-9]+\r\n[0-9]+\r\n)?"));
  if (name == "comment.htm") return bytes.rfind("<html>", 0) == 0 && EndsWith(bytes, "</html>\r\n");
  if (name == "wb1.htm")
    return bytes.rfind("<html>", 0) == 0 &&
           bytes.find("</html>", bytes.size() - std::min<std::size_t>(bytes.size(), 24)) !=
               std::string::npos;
  if (name == "log/update.log") return CrLfLines(bytes) == 8;
  if (name.rfind("log/", 0) == 0 && EndsWith(name, ".log")) return CrLfLines(bytes) == 100;
  return false;  // a file of unknown shape must stay as it was
}

// What the thread store holds: whether it is whole, and its threads and watched ones.
struct StoreState {
  bool exists = false, whole = false;
  int version = 0;
  std::set<std::string> threads, watched, lit;
  // Threads with a page saved, with comments in the index, and whether the index agrees
  // with the comments it indexes.
  std::set<std::string> saved, indexed;
  bool index_whole = false;
};

StoreState ReadStore(const std::string& dir) {
  StoreState state;
  const std::string path = dir + store::kStoreFileName;
  state.exists = fs::exists(path);
  if (!state.exists) return state;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return state;
  }
  const auto rows = [db](const char* sql) {
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK)
      while (sqlite3_step(stmt) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return out;
  };
  const auto check = rows("PRAGMA integrity_check");
  state.whole = check == std::vector<std::string>{"ok"};
  const auto version = rows("PRAGMA user_version");
  state.version = version.empty() ? -1 : std::stoi(version[0]);
  if (state.version >= 1) {
    for (auto& t : rows("SELECT room || '/' || number FROM threads")) state.threads.insert(t);
    for (auto& t : rows("SELECT room || '/' || number FROM threads WHERE watched = 1"))
      state.watched.insert(t);
    for (auto& t : rows("SELECT room FROM lit_rooms")) state.lit.insert(t);
  }
  if (state.version >= 2) {
    for (auto& t : rows("SELECT room || '/' || number FROM saved_pages")) state.saved.insert(t);
    for (auto& t : rows("SELECT DISTINCT room || '/' || number FROM saved_comments"))
      state.indexed.insert(t);
    state.index_whole =
        sqlite3_exec(db, "INSERT INTO comment_text(comment_text) VALUES('integrity-check')",
                     nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  sqlite3_close(db);
  return state;
}

enum class Moment { kStartUp, kList, kThread, kClosing };
constexpr const char* kMomentNames[] = {"start-up", "list", "thread", "closing"};

class CrashSafety : public ::testing::Test {
 protected:
  CrashSafety() {
    dir_ = TempFolder("nobaru-crash-XXXXXX");
    logs_ = TempFolder("nobaru-crash-err-XXXXXX");
    env_ = Environment(board_.ClientEnvironment());
    const std::string kunedo = board_.Send("GET", board_.BoardUrl() + "kunedo/");
    std::smatch m;
    if (std::regex_search(kunedo, m, std::regex(R"(\.\./kunedo/(\d{6})_\d+\.html)")))
      thread_ = m[1].str();
  }
  ~CrashSafety() override {
    for (const std::string& d : {dir_, logs_}) fs::remove_all(d);
  }

  // The client runs apart: plain polling, no main loop of ours needed.
  static bool Poll(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  // The client's main window once it is shown; empty when it is not within the time.
  std::string Window(RunningClient& client) {
    std::string id;
    Poll(
        [&] {
          if (!client.Running()) return true;
          const Finished found = RunToEnd({"xdotool", "search", "--onlyvisible", "--pid",
                                           std::to_string(client.pid()), "--name", "."},
                                          env_);
          std::istringstream lines(found.out);
          std::getline(lines, id);
          return !id.empty();
        },
        30s);
    return id;
  }

  void ShowThread(const std::string& window) {
    Click(window, EntryRect("textMSGNo"));
    RunToEnd({"xdotool", "key", "--delay", "0", "ctrl+a", "BackSpace"}, env_);
    RunToEnd({"xdotool", "type", "--delay", "0", thread_}, env_);
    Click(window, ButtonRect("cmdShowSled"));
  }

  // Ends the client with `sig` and waits until it is gone.
  static void End(RunningClient& client, int sig) {
    if (client.Running()) kill(client.pid(), sig);
    Poll([&] { return !client.Running(); }, 20s);
  }

  // A click in the middle of a control of the main window, by its layout rectangle.
  void Click(const std::string& window, const main_window::TwipRect& r) {
    const int x = (r.left + r.width / 2) / platform::gtk::kTwipsPerPixel;
    const int y = (r.top + r.height / 2) / platform::gtk::kTwipsPerPixel;
    RunToEnd({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y),
              "click", "1"},
             env_);
  }

  static const main_window::TwipRect& ButtonRect(std::string_view name) {
    for (const auto& b : main_window::kButtons)
      if (b.name == name) return b.rect;
    throw std::logic_error("no button " + std::string(name));
  }
  static const main_window::TwipRect& EntryRect(std::string_view name) {
    for (const auto& e : main_window::kEntries)
      if (e.name == name) return e.rect;
    throw std::logic_error("no entry " + std::string(name));
  }

  testing::BoardProcess board_;
  std::string dir_, logs_, thread_;
  std::vector<std::string> env_;
};

TEST_F(CrashSafety, KilledAnywhereLeavesWholeFilesAndNoTemporaryOneAfterTheNextStart) {
  using Ms = std::chrono::milliseconds;
  ASSERT_EQ(thread_.size(), 6u) << "no thread in kunedo";
  ASSERT_EQ(RunToEnd({"xdotool", "version"}, env_).ExitCode(), 0) << "xdotool is needed";
  WriteFileAtomically(dir_ + "nobaru.ini", kIni);

  // One whole run first: every file then has an old content, and the time each step takes
  // here tells how late a kill may come and still fall into it.
  Ms start_time, list_time, thread_time, close_time;
  {
    auto mark = std::chrono::steady_clock::now();
    const auto since = [&mark] {
      const auto now = std::chrono::steady_clock::now();
      const Ms span = std::chrono::duration_cast<Ms>(now - mark);
      mark = now;
      return span;
    };
    RunningClient client({NOBARU_CLIENT_BINARY, "--dir", dir_}, env_, logs_ + "first");
    const std::string window = Window(client);
    ASSERT_FALSE(window.empty()) << client.Stderr();
    start_time = since();
    // The thread first, as the rounds do it: typed while the pane loads a list, the number
    // can lose the keyboard to the pane, so it is typed again then.
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
      since();
      ShowThread(window);
      shown = Poll([&] { return fs::exists(dir_ + "comment.htm"); }, 20s);
    }
    ASSERT_TRUE(shown) << client.Stderr();
    thread_time = since();
    Click(window, ButtonRect("cmdList"));
    ASSERT_TRUE(Poll([&] { return fs::exists(dir_ + "wb1.htm"); }, 30s)) << client.Stderr();
    list_time = since();
    End(client, SIGTERM);
    close_time = since();
    ASSERT_EQ(client.Stop(), 0) << client.Stderr();
  }
  // A thread the reader watches: committed now, it must be there after every kill.
  {
    store::ThreadStore threads(dir_ + store::kStoreFileName);
    ASSERT_TRUE(threads.Usable()) << threads.TakeProblem();
    ASSERT_TRUE(threads.SetWatched(board::ThreadKey{"kunedo", thread_}, true, "見張り"));
  }
  const auto sometime_in = [](Ms span, std::mt19937& random) {
    return Ms(random() % (span.count() * 3 / 2 + 1));  // into it or just after
  };

  std::mt19937 random(20260214);  // the same draw every run, so a failure repeats
  std::map<std::string, std::map<std::string, int>> outcomes;  // file -> outcome -> rounds
  int rounds = 0, temporaries_left = 0, windows = 0;
  const auto started = std::chrono::steady_clock::now();
  for (; rounds < kMaxRounds &&
         (rounds < kMinRounds || std::chrono::steady_clock::now() - started < kTimeCap);
       ++rounds) {
    const auto moment = static_cast<Moment>(rounds % 4);
    // One more thread committed before each round: the client's opening, checkpoints and
    // writes that a kill cuts off must not take it away.
    {
      store::ThreadStore threads(dir_ + store::kStoreFileName);
      char number[8];
      std::snprintf(number, sizeof number, "%06d", 900000 + rounds);
      ASSERT_TRUE(threads.RecordRead(board::ThreadKey{"pelo", number}, rounds + 1, ""));
      // And a page saved with its comments, as the client saves each one it shows.
      store::PageArchive archive(
          dir_ + store::kStoreFileName, [](std::function<void()> answer) { answer(); },
          store::Worker::Mode::Inline);
      std::string problem;
      archive.OnProblem([&](const std::string& p) { problem = p; });
      const board::ThreadKey key{"pelo", number};
      archive.SavePage({key, key.PageUrl("http://board.test/", 1), "保存", "",
                        "<html><body>投稿番号 1</body></html>", 1000 + rounds});
      archive.IndexComments(key, {{1, "投稿番号 1　名無し", "保存したコメント"}}, 1000 + rounds);
      ASSERT_EQ(problem, "");
    }
    const auto before = Files(dir_);
    const StoreState store_before = ReadStore(dir_);
    const std::string stderr_file = logs_ + "round-" + std::to_string(rounds);
    RunningClient client({NOBARU_CLIENT_BINARY, "--dir", dir_}, env_, stderr_file);

    if (moment == Moment::kStartUp) {
      std::this_thread::sleep_for(sometime_in(start_time, random));
    } else {
      const std::string window = Window(client);
      ASSERT_FALSE(window.empty()) << "round " << rounds << ": no window\n" << client.Stderr();
      ++windows;
      // The start has cleared what the kill before left.
      EXPECT_EQ(Temporaries(Files(dir_)), std::vector<std::string>{}) << "round " << rounds;
      switch (moment) {
        case Moment::kList:
          Click(window, ButtonRect("cmdList"));
          std::this_thread::sleep_for(sometime_in(list_time, random));
          break;
        case Moment::kThread:
          ShowThread(window);
          std::this_thread::sleep_for(sometime_in(thread_time, random));
          break;
        default:
          // Now and then a list first, so that the end has more to write.
          if (rounds % 8 == 3) {
            Click(window, ButtonRect("cmdList"));
            std::this_thread::sleep_for(list_time);
          }
          if (client.Running()) kill(client.pid(), SIGTERM);
          std::this_thread::sleep_for(sometime_in(close_time, random));
          break;
      }
    }
    End(client, SIGKILL);

    const auto after = Files(dir_);
    const std::string where = std::string("round ") + std::to_string(rounds) + " (" +
                              kMomentNames[static_cast<int>(moment)] + ")";
    temporaries_left += static_cast<int>(Temporaries(after).size());
    std::map<std::string, bool> names;
    for (const std::string& name : kKeptFiles) names[name] = true;
    for (const auto& [name, bytes] : before) names[name] = true;
    for (const auto& [name, bytes] : after) names[name] = true;
    // The store opens whole, at its version, and keeps every thread committed to it.
    const StoreState store_after = ReadStore(dir_);
    EXPECT_TRUE(store_after.exists) << where;
    EXPECT_TRUE(store_after.whole) << where << ": the store does not open whole";
    EXPECT_EQ(store_after.version, store::kSchemaVersion) << where;
    for (const std::string& t : store_before.threads)
      EXPECT_TRUE(store_after.threads.contains(t)) << where << ": " << t << " was lost";
    EXPECT_TRUE(store_after.watched.contains("kunedo/" + thread_)) << where;
    EXPECT_TRUE(store_after.index_whole) << where << ": the comment index disagrees with its comments";
    for (const std::string& t : store_before.saved)
      EXPECT_TRUE(store_after.saved.contains(t)) << where << ": the page of " << t << " was lost";
    for (const std::string& t : store_before.indexed)
      EXPECT_TRUE(store_after.indexed.contains(t)) << where << ": the comments of " << t
                                                   << " were lost";
    ++outcomes[store::kStoreFileName][store_after.threads == store_before.threads &&
                                              store_after.lit == store_before.lit
                                          ? "same"
                                          : "changed"];
    for (const auto& [name, unused] : names) {
      if (IsTemporary(fs::path(name).filename().string())) continue;
      const auto was = before.find(name), is = after.find(name);
      if (is == after.end()) {
        EXPECT_EQ(was, before.end()) << where << ": " << name << " was lost";
        ++outcomes[name][was == before.end() ? "absent" : "lost"];
      } else if (was != before.end() && was->second.bytes == is->second.bytes &&
                 was->second.inode == is->second.inode) {
        ++outcomes[name]["old"];
      } else if (Complete(name, is->second.bytes)) {
        const bool same = was != before.end() && was->second.bytes == is->second.bytes;
        ++outcomes[name][same ? "rewritten" : "new"];
      } else {
        ADD_FAILURE() << where << ": " << name << " is torn (" << is->second.bytes.size()
                      << " bytes)";
        ++outcomes[name]["torn"];
      }
    }
  }

  // One more start and a proper close: nothing temporary survives, everything is whole.
  {
    RunningClient client({NOBARU_CLIENT_BINARY, "--dir", dir_}, env_, logs_ + "last");
    ASSERT_FALSE(Window(client).empty()) << client.Stderr();
    EXPECT_EQ(Temporaries(Files(dir_)), std::vector<std::string>{});
    End(client, SIGTERM);
    EXPECT_EQ(client.Stop(), 0) << client.Stderr();
  }
  const auto last = Files(dir_);
  EXPECT_EQ(Temporaries(last), std::vector<std::string>{});
  for (const auto& [name, kept] : last) EXPECT_TRUE(Complete(name, kept.bytes)) << name;
  EXPECT_EQ(ReadTextLines(dir_ + "nobaru.ini")[0], "山田");  // the identity never lost

  EXPECT_GE(rounds, 30);
  std::ostringstream summary;
  summary << "steps of " << start_time.count() << "/" << list_time.count() << "/"
          << thread_time.count() << "/" << close_time.count() << " ms; " << rounds << " rounds ("
          << windows << " with a window), temporary files left by a kill: " << temporaries_left;
  for (const auto& [name, counts] : outcomes) {
    summary << "; " << name << ':';
    for (const auto& [outcome, count] : counts) summary << ' ' << outcome << '=' << count;
  }
  RecordProperty("summary", summary.str());
  std::cout << "[ crash    ] " << summary.str() << std::endl;
}

}  // namespace
}  // namespace nobaru::e2e
