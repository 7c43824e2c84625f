#pragma once

#include <string>

#include <libsoup/soup.h>

#include "local_board/board_search.h"

namespace nobaru::local_board {

// Small helpers over libsoup's server messages, shared by the board's and the test
// switches' handlers.

// The page encoded to CP932, as the board's pages are served.
void SendHtml(SoupServerMessage* msg, guint status, const std::string& utf8_page);
void SendText(SoupServerMessage* msg, guint status, const std::string& text);
void SendNotFound(SoupServerMessage* msg);
void SendWrongMethod(SoupServerMessage* msg, const char* allowed);

std::string Method(SoupServerMessage* msg);
bool IsGet(SoupServerMessage* msg);  // GET or HEAD
std::string RawQuery(SoupServerMessage* msg);
std::string Body(SoupServerMessage* msg);
FormFields Decode(const std::string& encoded);
bool IsLoopbackPeer(SoupServerMessage* msg);

}  // namespace nobaru::local_board
