#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <libsoup/soup.h>

namespace nobaru::local_board {

// How long a held request is kept before it is answered anyway.
inline constexpr std::int64_t kHoldLimitSeconds = 120;

// Requests kept waiting on purpose (a board that hangs or stalls), until released or until
// they have waited kHoldLimitSeconds; a client that goes away is forgotten.
class HeldRequests {
 public:
  HeldRequests();
  ~HeldRequests();
  HeldRequests(const HeldRequests&) = delete;
  HeldRequests& operator=(const HeldRequests&) = delete;

  // Nothing goes out until released; then a 503 page.
  void Hold(SoupServerMessage* msg);
  // The answer already made goes out as its head and first half; the rest when released.
  void Stall(SoupServerMessage* msg);
  void ReleaseAll();

 private:
  struct Held {
    SoupServerMessage* msg;
    std::int64_t since;  // monotonic, microseconds
    gulong finished_handler, disconnected_handler;
    // A stalled answer: its head and first part are out, this is what it still owes.
    bool stalled = false;
    std::string rest;
  };

  static void OnHeldGone(SoupServerMessage* msg, gpointer self);
  static gboolean OnSweep(gpointer self);

  void Release(std::size_t index);
  void Forget(SoupServerMessage* msg);

  std::vector<Held> held_;
  guint sweep_source_ = 0;
};

}  // namespace nobaru::local_board
