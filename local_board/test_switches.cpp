/*
 * Gives tests control over a running board through extra loopback-only routes on the companion
 * sites. These routes set the camera flag, read or clear the request log, choose the status mode,
 * pick the thread markup and fill the room-list extra. On the board's side, Log records each
 * request before it is handled, Intercept may answer in the board's place, and Answered runs after
 * the board's answer. The modes take effect in those last two calls. Hang and Stall hand messages
 * to held_, and only the "ok" status releases them.
 */
#include "local_board/test_switches.h"

#include <cstdlib>

#include "local_board/board_http.h"
#include "local_board/board_pages.h"

namespace nobaru::local_board {
namespace {

// The log keeps the latest requests, so a board left running cannot grow without bound.
constexpr std::size_t kMaxLoggedRequests = 100000;

// The whole raw query is decoded again on every call. A missing key gives an empty string, which
// each handler below treats as invalid or as not given.
std::string QueryValue(SoupServerMessage* msg, const char* key) {
  const FormFields fields = Decode(RawQuery(msg));
  const auto it = fields.find(key);
  return it == fields.end() ? std::string() : it->second;
}

}  // namespace

void TestSwitches::AddRoutes(Routes& sites) {
  // Adapts a one-argument handler to the route signature, dropping the route's string argument.
  // Any peer that is not loopback gets 403 before the handler runs.
  const auto loopback_only = [](auto handler) {
    return [handler](SoupServerMessage* msg, const std::string&) {
      if (!IsLoopbackPeer(msg)) return SendText(msg, SOUP_STATUS_FORBIDDEN, "forbidden\n");
      handler(msg);
    };
  };
  sites["/control/camera"] = loopback_only([this](SoupServerMessage* msg) { Camera(msg); });
  sites["/control/requests"] = loopback_only([this](SoupServerMessage* msg) { Requests(msg); });
  sites["/control/status"] = loopback_only([this](SoupServerMessage* msg) { Status(msg); });
  sites["/control/markup"] = loopback_only([this](SoupServerMessage* msg) { SetMarkup(msg); });
  sites["/control/list-extra"] =
      loopback_only([this](SoupServerMessage* msg) { SetListExtra(msg); });
}

void TestSwitches::Log(SoupServerMessage* msg) {
  GUri* uri = soup_server_message_get_uri(msg);
  const char* query = g_uri_get_query(uri);
  std::string line = Method(msg) + " " + g_uri_get_path(uri);
  if (query) line += std::string("?") + query;
  // pop_front drops the oldest line before the newest is appended.
  if (requests_.size() >= kMaxLoggedRequests) requests_.pop_front();
  requests_.push_back(std::move(line));
}

bool TestSwitches::Intercept(SoupServerMessage* msg) {
  // Normal and Stall both return false so the board answers; Stall acts later, in Answered.
  switch (mode_) {
    case Mode::Error500:
      SendHtml(msg, SOUP_STATUS_INTERNAL_SERVER_ERROR,
               MessagePage("サーバーエラー",
                           "ただいま掲示板が混み合っています。しばらくしてからお試しください。"));
      return true;
    case Mode::Hang:
      // The message stays unanswered in held_ until ReleaseAll.
      held_.Hold(msg);
      return true;
    default:
      return false;
  }
}

void TestSwitches::Answered(SoupServerMessage* msg) {
  if (mode_ == Mode::Stall) held_.Stall(msg);
}

void TestSwitches::Camera(SoupServerMessage* msg) {
  if (Method(msg) != "POST") return SendText(msg, SOUP_STATUS_METHOD_NOT_ALLOWED, "POST only\n");
  const std::string state = QueryValue(msg, "state");
  if (state != "on" && state != "off") {
    return SendText(msg, SOUP_STATUS_BAD_REQUEST, "state must be on or off\n");
  }
  // camera_on_ is a reference, so this writes the sites' own flag, and the next directory or
  // live-camera page shows the new state.
  camera_on_ = state == "on";
  SendText(msg, SOUP_STATUS_OK, "camera " + state + "\n");
}

void TestSwitches::Requests(SoupServerMessage* msg) {
  // Only clear=1 empties the log. Any other value lists it one request per line, oldest first.
  if (QueryValue(msg, "clear") == "1") {
    requests_.clear();
    return SendText(msg, SOUP_STATUS_OK, "");
  }
  std::string text;
  for (const std::string& line : requests_) text += line + "\n";
  SendText(msg, SOUP_STATUS_OK, text);
}

void TestSwitches::Status(SoupServerMessage* msg) {
  const std::string code = QueryValue(msg, "code");
  if (code == "500") {
    mode_ = Mode::Error500;
  } else if (code == "hang") {
    mode_ = Mode::Hang;
  } else if (code == "stall") {
    mode_ = Mode::Stall;
  } else if (code == "ok") {
    mode_ = Mode::Normal;
    // Only "ok" releases held messages. Switching from hang to 500 or stall keeps earlier ones
    // held.
    held_.ReleaseAll();
  } else {
    return SendText(msg, SOUP_STATUS_BAD_REQUEST, "code must be 500, hang, stall or ok\n");
  }
  SendText(msg, SOUP_STATUS_OK, "status " + code + "\n");
}

void TestSwitches::SetMarkup(SoupServerMessage* msg) {
  const std::string style = QueryValue(msg, "style");
  if (style == "board") {
    markup_ = ThreadMarkup::Board;
  } else if (style == "table") {
    markup_ = ThreadMarkup::Table;
  } else if (style == "plain") {
    markup_ = ThreadMarkup::Plain;
  } else if (style == "fields") {
    markup_ = ThreadMarkup::Fields;
  } else if (style == "colons") {
    markup_ = ThreadMarkup::Colons;
  } else if (style == "anchored") {
    markup_ = ThreadMarkup::Anchored;
  } else {
    return SendText(msg, SOUP_STATUS_BAD_REQUEST,
                    "style must be board, table, plain, fields, colons or anchored\n");
  }
  SendText(msg, SOUP_STATUS_OK, "markup " + style + "\n");
}

void TestSwitches::SetListExtra(SoupServerMessage* msg) {
  // `repeat` makes a list of any size from one piece: a board with a huge room.
  const std::string html = QueryValue(msg, "html"), repeat = QueryValue(msg, "repeat");
  long times = 1;
  if (!repeat.empty()) {
    char* end = nullptr;
    // strtol stops at the first non-digit, so "12x" leaves end on 'x' and is refused. An empty
    // repeat is never parsed and keeps times at 1, while "0" gives an empty extra.
    times = std::strtol(repeat.c_str(), &end, 10);
    if (*end != '\0' || times < 0 || times > 1000000)
      return SendText(msg, SOUP_STATUS_BAD_REQUEST, "repeat must be 0 to 1000000\n");
  }
  list_extra_.clear();
  // For example, html "<hr>" with repeat 3 gives 12 bytes, and reserve sizes the string for that
  // in one step.
  list_extra_.reserve(html.size() * static_cast<std::size_t>(times));
  for (long i = 0; i < times; ++i) list_extra_ += html;
  SendText(msg, SOUP_STATUS_OK, "list extra " + std::to_string(list_extra_.size()) + " bytes\n");
}

}  // namespace nobaru::local_board
