#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <libsoup/soup.h>

#include "local_board/board_store.h"

namespace nobaru::board {

// Largest request body the scripts accept.
inline constexpr std::size_t kMaxBody = 64 * 1024;
// How long a request held by the "hang" or "stall" switch is kept before it is answered
// anyway.
inline constexpr std::int64_t kHoldLimitSeconds = 120;

// The two loopback origins: the board itself and the companion sites, which also carry
// the hooks that tests use to look at and steer the board.
class BoardServer {
 public:
  BoardServer(BoardStore& store, bool camera_on);
  ~BoardServer();
  BoardServer(const BoardServer&) = delete;
  BoardServer& operator=(const BoardServer&) = delete;

  // Board on `port`, sites on `port` + 1; with 0 each gets a free port. Throws Failure.
  void Listen(int port);
  int BoardPort() const { return board_port_; }
  int SitesPort() const { return sites_port_; }
  std::string BoardBase() const;
  std::string SitesBase() const;

 private:
  enum class Mode { Normal, Error500, Hang, Stall };
  struct Held {
    SoupServerMessage* msg;
    std::int64_t since;  // monotonic, microseconds
    gulong finished_handler, disconnected_handler;
    // A stalled answer: its head and first part are out, this is what it still owes.
    bool stalled = false;
    std::string rest;
  };

  static void OnBoardEarly(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                           gpointer self);
  static void OnBoard(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                      gpointer self);
  static void OnSites(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                      gpointer self);
  static void OnHeldGone(SoupServerMessage* msg, gpointer self);
  static gboolean OnSweep(gpointer self);

  void HandleBoard(SoupServerMessage* msg, const std::string& path);
  void HandleRoomPath(SoupServerMessage* msg, const std::string& path);
  void HandleComment(SoupServerMessage* msg);
  void HandleNewThread(SoupServerMessage* msg);
  void HandleSearch(SoupServerMessage* msg);
  void HandleSites(SoupServerMessage* msg, const std::string& path);
  void HandleControl(SoupServerMessage* msg, const std::string& path);

  void Hold(SoupServerMessage* msg);
  void Stall(SoupServerMessage* msg);
  void Release(std::size_t index);
  void ReleaseAll();
  void Forget(SoupServerMessage* msg);

  BoardStore& store_;
  bool camera_on_;
  Mode mode_ = Mode::Normal;
  SoupServer* board_ = nullptr;
  SoupServer* sites_ = nullptr;
  int board_port_ = 0, sites_port_ = 0;
  std::vector<std::string> requests_;
  std::vector<Held> held_;
  guint sweep_source_ = 0;
};

}  // namespace nobaru::board
