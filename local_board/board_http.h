#pragma once

#include <functional>
#include <ctime>
#include <map>
#include <optional>
#include <string_view>
#include <string>

#include <libsoup/soup.h>

#include "local_board/board_search.h"

namespace nobaru::local_board {

// Small helpers over libsoup's server messages, shared by the board's and the test
// switches' handlers.

// One handler per path; the path is passed on for handlers that serve more than one.
using Handler = std::function<void(SoupServerMessage* msg, const std::string& path)>;
using Routes = std::map<std::string, Handler, std::less<>>;

// The page encoded to CP932, as the board's pages are served.
void SendHtml(SoupServerMessage* msg, guint status, const std::string& utf8_page);
void SendText(SoupServerMessage* msg, guint status, const std::string& text);
// A page of the board that a client may poll: sent with an ETag of its bytes and, when
// `modified` is set (seconds since the epoch), a Last-Modified; a request whose
// If-None-Match (or, without one, If-Modified-Since) says the client has this page gets
// a 304 with no body instead.
void SendPollablePage(SoupServerMessage* msg, const std::string& utf8_page,
                      std::optional<std::time_t> modified);
// The quoted ETag of a page's bytes.
std::string PageEtag(std::string_view bytes);
void SendNotFound(SoupServerMessage* msg);
void SendWrongMethod(SoupServerMessage* msg, const char* allowed);

std::string Method(SoupServerMessage* msg);
bool IsGet(SoupServerMessage* msg);  // GET or HEAD
std::string RawQuery(SoupServerMessage* msg);
std::string Body(SoupServerMessage* msg);
FormFields Decode(const std::string& encoded);
bool IsLoopbackPeer(SoupServerMessage* msg);

}  // namespace nobaru::local_board
