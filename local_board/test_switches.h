#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include <libsoup/soup.h>

#include "local_board/board_http.h"
#include "local_board/board_pages.h"
#include "local_board/held_requests.h"

namespace nobaru::local_board {

// The switches that tests use to look at and steer the board: its status (fail, hang,
// stall), the log of what it was asked, and the live camera. Only a board started for
// tests has them.
class TestSwitches {
 public:
  // `camera_on` is the sites' camera state, which the camera switch turns.
  explicit TestSwitches(bool& camera_on) : camera_on_(camera_on) {}

  // Adds the switches' paths to the companion sites' routes.
  void AddRoutes(Routes& sites);

  // Every board request, as asked, before it is handled.
  void Log(SoupServerMessage* msg);
  // True when the status switch has answered (or held) the request in the board's place.
  bool Intercept(SoupServerMessage* msg);
  // After the board has made its answer: holds back its second half when stalling.
  void Answered(SoupServerMessage* msg);
  // How thread pages lay out their comments now.
  ThreadMarkup Markup() const { return markup_; }
  // Markup the room pages carry at the end of their list, as the test put it.
  const std::string& ListExtra() const { return list_extra_; }

 private:
  enum class Mode { Normal, Error500, Hang, Stall };

  void Camera(SoupServerMessage* msg);
  void Requests(SoupServerMessage* msg);
  void Status(SoupServerMessage* msg);
  void SetMarkup(SoupServerMessage* msg);
  void SetListExtra(SoupServerMessage* msg);

  bool& camera_on_;
  Mode mode_ = Mode::Normal;
  ThreadMarkup markup_ = ThreadMarkup::Board;
  std::string list_extra_;
  std::deque<std::string> requests_;
  HeldRequests held_;
};

}  // namespace nobaru::local_board
