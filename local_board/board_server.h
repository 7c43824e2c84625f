#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <libsoup/soup.h>

#include "local_board/board_http.h"
#include "local_board/board_store.h"
#include "local_board/test_switches.h"

namespace nobaru::local_board {

// Largest request body the scripts accept.
inline constexpr std::size_t kMaxBody = 64 * 1024;

struct BoardOptions {
  bool camera_on = false;  // the live camera's state at start
  // The switches that tests steer the board with; without them their paths are unknown.
  bool test_hooks = false;
};

// The two loopback origins: the board itself and the companion sites.
class BoardServer {
 public:
  BoardServer(BoardStore& store, const BoardOptions& options);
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
  static void OnBoardEarly(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                           gpointer self);
  static void OnBoard(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                      gpointer self);
  static void OnSites(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                      gpointer self);

  void HandleBoard(SoupServerMessage* msg, const std::string& path);
  void HandleTop(SoupServerMessage* msg);
  void HandleRoomPath(SoupServerMessage* msg, const std::string& path);
  void HandleComment(SoupServerMessage* msg);
  void HandleNewThread(SoupServerMessage* msg);
  void HandleSearch(SoupServerMessage* msg);
  void HandleSitePage(SoupServerMessage* msg, const std::string& path);

  BoardStore& store_;
  bool camera_on_;
  std::unique_ptr<TestSwitches> switches_;  // null unless started for tests
  Routes board_routes_, sites_routes_;      // exact paths; the rest go to rooms and site pages
  SoupServer* board_ = nullptr;
  SoupServer* sites_ = nullptr;
  int board_port_ = 0, sites_port_ = 0;
};

}  // namespace nobaru::local_board
