// The checks of watched threads against a simulated board: a long random run of posts,
// replies, reading, board failures and pauses, with an account of what must be seen.

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <iostream>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "core/room_table.h"
#include "monitor/poller.h"
#include "reader/scratch_folder.h"
#include "store/thread_store.h"

namespace nobaru::monitor {
namespace {

using board::ThreadKey;
constexpr const char* kBase = "http://board.test/";

// Rooms, threads and comments, served as room pages (with ETags) and thread pages; the
// answers wait until Deliver, as the network would keep them.
class SimBoard : public platform::HttpFetch {
 public:
  enum class Mode { Ok, Error500, Paused };

  struct Thread {
    std::string title;
    std::vector<std::string> comments;  // comment n is comments[n - 1]
  };
  std::map<ThreadKey, Thread> threads;
  Mode mode = Mode::Ok;
  int version = 0;  // changes with every post, for the room pages' ETags

  std::string OpenURL(const std::string&) override { throw Failure("not used"); }
  void Cancel() override {}
  void CancelBackground() override { pending_.clear(); }
  std::unique_ptr<platform::BackgroundFetch> OpenURLAsync(
      const std::string& url, std::function<void(const platform::FetchResult&)> done) override {
    return OpenURLConditional(url, {}, std::move(done));
  }
  std::unique_ptr<platform::BackgroundFetch> OpenURLConditional(
      const std::string& url, const platform::PageValidators& known,
      std::function<void(const platform::FetchResult&)> done) override {
    requests.push_back({url, now_ms});
    auto request = std::make_shared<Request>(Request{url, known, std::move(done), false});
    // Made as the board would make it now; a paused board answers much later, with 503.
    request->result = Answer(url, known);
    if (mode == Mode::Error500) {
      request->result = platform::FetchResult{};
      request->result.failure = "HTTP status 500";
    }
    request->held = mode == Mode::Paused;
    pending_.push_back(request);
    return std::make_unique<Handle>(request);
  }

  // Hands over every answer that is not held (new ones may be asked meanwhile).
  void Deliver() {
    for (bool more = true; more;) {
      more = false;
      for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        auto request = *it;
        if (request->held) continue;
        pending_.erase(it);
        if (request->done) {
          auto done = std::move(request->done);
          request->done = nullptr;
          done(request->result);
        }
        more = true;
        break;
      }
    }
  }
  // The board answers what it held, with 503.
  void Release() {
    for (auto& request : pending_) {
      if (!request->held) continue;
      request->held = false;
      request->result = platform::FetchResult{};
      request->result.failure = "HTTP status 503";
    }
  }

  std::string RoomPage(const std::string& room) const {
    std::string page = "<ul>";
    for (const auto& [key, t] : threads)
      if (key.room == room)
        page += "<li><a href=\"../" + room + "/" + key.number + "_" +
                std::to_string(t.comments.size()) + ".html\" target=\"_blank\">" + t.title +
                "</a></li>\n";
    return page + "</ul>";
  }

  struct Asked {
    std::string url;
    std::int64_t at_ms;
  };
  std::vector<Asked> requests;
  std::int64_t now_ms = 0;
  int not_modified = 0;

 private:
  struct Request {
    std::string url;
    platform::PageValidators known;
    std::function<void(const platform::FetchResult&)> done;
    bool held;
    platform::FetchResult result{};
  };
  class Handle : public platform::BackgroundFetch {
   public:
    explicit Handle(std::shared_ptr<Request> r) : r_(std::move(r)) {}
    ~Handle() override { Cancel(); }
    void Cancel() override { r_->done = nullptr; }

   private:
    std::shared_ptr<Request> r_;
  };

  platform::FetchResult Answer(const std::string& url, const platform::PageValidators& known) {
    platform::FetchResult result;
    const std::string path = url.substr(std::string(kBase).size());
    if (path.starts_with("program/search_exec.php3?")) {
      // Each thread's last comment, as the search lists today's posts.
      const std::string room = path.substr(path.find("room=") + 5, path.find('&') - path.find("room=") - 5);
      result.ok = true;
      for (const auto& [key, t] : threads)
        if (key.room == room)
          result.body += "<p>●[" + key.number + "-" + std::to_string(t.comments.size()) +
                         "] <a href=\"../" + room + "/" + key.number + "_" +
                         std::to_string(t.comments.size()) + ".html\">" + t.title + "</a></p>\n";
      return result;
    }
    if (path.ends_with("/")) {
      const std::string room = path.substr(0, path.size() - 1);
      const std::string page = RoomPage(room);
      result.ok = true;
      result.validators.etag = "\"" + std::to_string(std::hash<std::string>{}(page)) + "\"";
      result.not_modified = known.etag == result.validators.etag;
      not_modified += result.not_modified ? 1 : 0;
      if (!result.not_modified) result.body = page;
      return result;
    }
    const auto key = ThreadKey::FromAddress(url, kBase);
    const auto it = key ? threads.find(*key) : threads.end();
    if (it == threads.end()) {
      result.failure = "HTTP status 404";
      return result;
    }
    result.ok = true;
    for (std::size_t i = 0; i < it->second.comments.size(); ++i)
      result.body += "<hr><p>投稿番号 " + std::to_string(i + 1) + "　名無し</p>\n<blockquote>" +
                     it->second.comments[i] + "</blockquote>\n";
    return result;
  }

  std::deque<std::shared_ptr<Request>> pending_;
};

class WatchCheckSimulation : public reader::ScratchFolder {};

TEST_F(WatchCheckSimulation, ARandomRunOfAThousandEventsMissesNothingAndInventsNothing) {
  std::mt19937 random(20261213);
  const auto chance = [&](int percent) {
    return std::uniform_int_distribution<int>(1, 100)(random) <= percent;
  };
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };

  SimBoard board;
  store::ThreadStore store(File("nobaru.db"));
  ASSERT_TRUE(store.Usable());
  std::map<ThreadKey, std::vector<int>> noticed;
  int notices = 0;
  Poller poller(board, kBase,
                {.room_lit = {},
                 .room_checked = {},
                 .say = {},
                 .watched_changed = {},
                 .replies = [&](const ThreadKey& key, const std::string&,
                                const std::vector<int>& replies) {
                   ++notices;
                   for (int n : replies) noticed[key].push_back(n);
                 }});
  poller.SetStore(&store);

  // Ten watched threads in three rooms, and threads nobody watches in every room.
  std::vector<ThreadKey> all, watched;
  int next_number = 12001;
  for (std::size_t row = 0; row < kRoomCount; ++row)
    for (int i = 0; i < 4; ++i) {
      const ThreadKey key{std::string(RoomTable[row].RoomKey), "0" + std::to_string(next_number++)};
      const int start = 1 + static_cast<int>(pick(5));
      board.threads[key] = {"スレッド" + key.number, std::vector<std::string>(start, "はじめ")};
      all.push_back(key);
    }
  for (const char* room : {"pelo", "kunedo", "rimaso"}) {
    int taken = 0;
    for (const ThreadKey& key : all)
      if (key.room == room && taken < (std::string(room) == "pelo" ? 4 : 3)) {
        watched.push_back(key);
        ++taken;
      }
  }
  ASSERT_EQ(watched.size(), 10u);
  for (const ThreadKey& key : watched) {
    store.RecordRead(key, static_cast<int>(board.threads[key].comments.size()),
                     board.threads[key].title);
    store.SetWatched(key, true);
  }
  const auto is_watched = [&](const ThreadKey& key) {
    return std::find(watched.begin(), watched.end(), key) != watched.end();
  };

  std::map<ThreadKey, std::vector<int>> own;       // the reader's comments
  std::map<ThreadKey, std::set<int>> due;          // replies the reader must be told of
  std::map<ThreadKey, std::set<int>> stale;        // replies read before they were told
  // Replies the reader has read are no news: those not told by then must never be.
  const auto read_past = [&](const ThreadKey& key, int count) {
    const auto& told = noticed[key];
    for (auto it = due[key].begin(); it != due[key].end();) {
      if (*it <= count && std::find(told.begin(), told.end(), *it) == told.end()) {
        stale[key].insert(*it);
        it = due[key].erase(it);
      } else {
        ++it;
      }
    }
  };
  std::map<ThreadKey, int> read;                   // how far the reader read
  for (const ThreadKey& key : watched) read[key] = static_cast<int>(board.threads[key].comments.size());

  int events = 0, replies_posted = 0, failures = 0, pauses = 0;
  std::int16_t lamp_counter = 0;
  std::string deferred;
  std::int64_t now_s = 1'800'000'000;
  for (int minute = 0; events < 1200 || minute < 300; ++minute) {
    // The board's state for this minute.
    const int state = static_cast<int>(pick(100));
    board.mode = state < 6 ? SimBoard::Mode::Error500
                           : state < 11 ? SimBoard::Mode::Paused : SimBoard::Mode::Ok;
    failures += board.mode == SimBoard::Mode::Error500;
    pauses += board.mode == SimBoard::Mode::Paused;

    // Posts: in watched and unwatched threads, replies to the reader's comments and not.
    const int posts = static_cast<int>(pick(5));
    for (int p = 0; p < posts; ++p, ++events) {
      const ThreadKey key = chance(60) ? watched[pick(watched.size())] : all[pick(all.size())];
      auto& comments = board.threads[key].comments;
      const int number = static_cast<int>(comments.size()) + 1;
      if (chance(15)) {  // the reader posts: the thread comes back with the new count
        comments.push_back("自分の書き込み");
        own[key].push_back(number);
        store.AddOwnComment(key, number);
        store.RecordRead(key, number, "");
        read[key] = number;
        read_past(key, number);
        continue;
      }
      std::string text = "ふつうの書き込み";
      const auto mine = own.find(key);
      if (mine != own.end() && !mine->second.empty() && chance(50)) {
        const int target = mine->second[pick(mine->second.size())];
        text = (chance(50) ? "&gt;&gt;" : "＞＞") + std::to_string(target) + " お返事です";
        if (is_watched(key)) due[key].insert(number);
        ++replies_posted;
      } else if (chance(20)) {
        text = "&gt;&gt;" + std::to_string(1 + pick(static_cast<std::size_t>(number - 1) + 1)) +
               " 誰かへ";
        // Quoting one of the reader's by chance is a reply too.
        const int target = std::stoi(text.substr(8));
        if (mine != own.end() &&
            std::find(mine->second.begin(), mine->second.end(), target) != mine->second.end() &&
            is_watched(key))
          due[key].insert(number);
      }
      comments.push_back(text);
      ++board.version;
    }

    // Four watch ticks a minute and the lamps' tick half-way through it (the two timers
    // keep no step with each other), each answer handed over as the board gives it.
    if (board.mode == SimBoard::Mode::Ok) board.Release();
    int lamp_next = PlanTick(lamp_counter).room_row;
    for (int quarter = 0; quarter < 4; ++quarter) {
      board.now_ms = minute * 60000LL + quarter * 15000LL;
      if (quarter == 2) {
        const TickPlan lamp = PlanTick(lamp_counter);
        lamp_counter = lamp.next_counter;
        lamp_next = PlanTick(lamp_counter).room_row;
        if (lamp.room_row >= 0 && !poller.LampAnswerOut())
          poller.ExamineRoom(
              lamp.room_row,
              std::string(kBase) + "program/search_exec.php3?room=" +
                  std::string(RoomTable[static_cast<std::size_t>(lamp.room_row)].RoomKey) +
                  "&days=1",
              LocalDateTime(static_cast<std::time_t>(now_s + 30)), board.now_ms);
        board.Deliver();
      }
      poller.WatchTick(board.now_ms, now_s + quarter * 15, lamp_next);
      board.Deliver();
      // A thread page asked for after a room's answer is answered in the same moment.
      poller.WatchTick(board.now_ms, now_s + quarter * 15, lamp_next);
      board.Deliver();
    }
    now_s += 60;

    if (board.mode != SimBoard::Mode::Ok) continue;
    // The board answered this minute: every count is exact, every reply told; in the room
    // whose lamp search comes next, that search tells them, at the top of the next minute.
    deferred.clear();
    if (lamp_next >= 0) deferred = RoomTable[static_cast<std::size_t>(lamp_next)].RoomKey;
    for (const ThreadKey& key : watched) {
      if (key.room == deferred) continue;
      SCOPED_TRACE("minute " + std::to_string(minute) + " " + key.Text());
      const auto record = store.Find(key);
      ASSERT_TRUE(record);
      const int count = static_cast<int>(board.threads[key].comments.size());
      ASSERT_EQ(record->board_count, count) << "missed or invented comments";
      ASSERT_EQ(record->NewCount(), count - read[key]);
      std::set<int> told(noticed[key].begin(), noticed[key].end());
      ASSERT_EQ(told.size(), noticed[key].size()) << "a reply told twice";
      for (int reply : due[key]) ASSERT_TRUE(told.contains(reply)) << "reply " << reply << " missed";
      for (int n : told) ASSERT_TRUE(due[key].contains(n)) << "comment " << n << " is no news";
    }
    // The reader reads some watched threads to their end.
    for (const ThreadKey& key : watched)
      if (chance(10)) {
        const int count = static_cast<int>(board.threads[key].comments.size());
        store.RecordRead(key, count, "");
        read[key] = count;
        read_past(key, count);
        ++events;
      }
  }

  // What the board was asked: only rooms with watched threads, at most once a minute each
  // (the lamps' search of a watched room counted), and thread pages only of watched
  // threads that hold the reader's comments.
  std::map<std::string, std::int64_t> last_room_ask;
  std::set<std::string> watched_rooms = {"pelo", "kunedo", "rimaso"};
  int searches = 0;
  for (const SimBoard::Asked& asked : board.requests) {
    const std::string path = asked.url.substr(std::string(kBase).size());
    if (path.starts_with("program/")) {
      ++searches;
      const std::string room = path.substr(path.find("room=") + 5, path.find('&') - path.find("room=") - 5);
      if (!watched_rooms.contains(room)) continue;
      if (const auto last = last_room_ask.find(room); last != last_room_ask.end())
        EXPECT_GE(asked.at_ms - last->second, Poller::kRoomIntervalMs) << asked.url;
      last_room_ask[room] = asked.at_ms;
    } else if (path.ends_with("/")) {
      const std::string room = path.substr(0, path.size() - 1);
      EXPECT_TRUE(watched_rooms.contains(room)) << asked.url;
      if (const auto last = last_room_ask.find(room); last != last_room_ask.end())
        EXPECT_GE(asked.at_ms - last->second, Poller::kRoomIntervalMs) << asked.url;
      last_room_ask[room] = asked.at_ms;
    } else {
      const auto key = ThreadKey::FromAddress(asked.url, kBase);
      ASSERT_TRUE(key) << asked.url;
      EXPECT_TRUE(is_watched(*key) && own.contains(*key)) << asked.url;
    }
  }
  int room_pages = 0, thread_pages = 0;
  for (const SimBoard::Asked& asked : board.requests)
    if (asked.url.find("/program/") == std::string::npos)
      (asked.url.ends_with("/") ? room_pages : thread_pages)++;
  const double minutes = static_cast<double>(board.now_ms) / 60000.0 + 1;
  std::cout << "[ sim      ] " << events << " events in " << minutes << " minutes: "
            << room_pages / minutes << " room lists a minute (" << board.not_modified
            << " of " << room_pages << " answered 304), " << thread_pages / minutes
            << " thread pages a minute, " << searches / minutes << " lamp searches a minute, "
            << notices << " notices, " << failures
            << " minutes of 500, " << pauses << " of a paused board" << std::endl;
  EXPECT_GE(events, 1000);
  EXPECT_GT(replies_posted, 100);
  EXPECT_GT(failures, 5);
  EXPECT_GT(pauses, 5);
  EXPECT_GT(notices, 50);
}

}  // namespace
}  // namespace nobaru::monitor
