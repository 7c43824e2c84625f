#pragma once

// The list of watched threads as the reader sees it: what each line says, their order,
// and which thread "次の未読" opens.

#include <optional>
#include <string>
#include <vector>

#include "board/thread_key.h"
#include "store/thread_store.h"

namespace nobaru::main_window {

struct WatchRow {
  board::ThreadKey key;
  std::string room;      // the room's caption, "pelo熱"
  std::string title;     // the thread's title, or its number while none is known
  std::string news;      // "+3", or "" when nothing is new
  std::string replies;   // "返信 2" when new comments answer the reader's own, else ""
  std::string last_new;  // "12/13 21:05", when a check last saw it grow; "" never
  int open_at = 0;       // the first unread comment; 0: the thread opens as it does
  // One sentence for a screen reader.
  std::string Spoken() const;
  bool operator==(const WatchRow&) const = default;
};

// Threads with something new first (the most recent growth first), then the rest in
// the rooms' order and by number.
std::vector<WatchRow> WatchRows(const std::vector<store::ThreadRecord>& records);

// The first row with something new, if any.
std::optional<WatchRow> NextUnread(const std::vector<WatchRow>& rows);

// The notice for replies: "pelo: 『…』に返信 2 件".
std::string RepliesNotice(const board::ThreadKey& key, const std::string& title, int replies);

}  // namespace nobaru::main_window
