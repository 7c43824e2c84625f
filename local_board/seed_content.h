#pragma once

#include <string>
#include <vector>

namespace nobaru::local_board {

struct SeedThread {
  std::string title;
  std::string opener;
  std::vector<std::string> replies;  // the first answers, in order
};

struct SeedRoom {
  std::string key;
  std::vector<SeedThread> threads;
};

// The demo board's starting content, rooms in table order.
const std::vector<SeedRoom>& SeedRooms();
// Answers that fit any thread, used after a thread's own ones.
const std::vector<std::string>& SeedReplies();
const std::vector<std::string>& SeedNames();

}  // namespace nobaru::local_board
