/*
 * Runs two loopback HTTP servers with libsoup. The board server routes its script paths to
 * handlers and all other paths to room folders; the sites server serves site pages and, when test
 * hooks are on, the test switches' routes. A board request first meets an early handler that logs
 * it and refuses an oversized declared body, then OnBoard, where the switches may take it before
 * HandleBoard builds a page from the store. Posted fields are decoded from CP932 and from numeric
 * character references before the store sees them. Listen must run before the base addresses are
 * used, since the ports are read back from the listening servers.
 */
#include "local_board/board_server.h"

#include <algorithm>

#include "core/cp932.h"
#include "core/failure.h"
#include "local_board/board_http.h"
#include "local_board/board_pages.h"
#include "local_board/site_pages.h"

namespace nobaru::local_board {
namespace {

// A Shift_JIS page sends a character that Shift_JIS cannot hold as "&#NNN;" (or
// "&#xHHH;"); a board on such pages shows it as the character that was typed.
std::string DecodeCharacterReferences(const std::string& text) {
  // Works on code points, so a decoded value is appended as one character. Example: "&#65;" and
  // "&#x41;" both become "A", while "&#65" with no ';' stays as typed.
  std::u32string in = Utf8ToU32(text), out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    // i + 3 < size ensures '&', '#' and at least two more characters, the length of the shortest
    // reference "&#N;".
    if (in[i] == U'&' && i + 3 < in.size() && in[i + 1] == U'#') {
      const bool hex = in[i + 2] == U'x' || in[i + 2] == U'X';
      std::size_t j = i + (hex ? 3 : 2);
      char32_t value = 0;
      std::size_t digits = 0;
      // At most eight digits are read, so even a hex value fits in char32_t.
      for (; j < in.size() && digits < 8; ++j, ++digits) {
        const char32_t c = in[j];
        int d = -1;
        if (c >= U'0' && c <= U'9') d = static_cast<int>(c - U'0');
        if (hex && c >= U'a' && c <= U'f') d = static_cast<int>(c - U'a' + 10);
        if (hex && c >= U'A' && c <= U'F') d = static_cast<int>(c - U'A' + 10);
        if (d < 0) break;
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
      }
      // Controls (below 0x20 and 0x7F to 0x9F), surrogates and values past 0x10FFFF are not
      // decoded; such a reference stays as literal text.
      const bool usable = value >= 0x20 && value <= 0x10FFFF && !(value >= 0x7F && value < 0xA0) &&
                          !(value >= 0xD800 && value <= 0xDFFF);
      if (digits > 0 && j < in.size() && in[j] == U';' && usable) {
        out += value;
        // Jumps to the ';'; the loop's ++i then moves past it.
        i = j;
        continue;
      }
    }
    out += in[i];
  }
  return U32ToUtf8(out);
}

// A missing field reads as empty. Otherwise the CP932 bytes are decoded to UTF-8 first, then the
// character references are resolved.
std::string Field(const FormFields& fields, const char* key) {
  const auto it = fields.find(key);
  return it == fields.end() ? std::string() : DecodeCharacterReferences(Cp932ToUtf8(it->second));
}

PostInput ReadPost(const FormFields& fields) {
  PostInput input;
  input.room = Field(fields, "room_name");
  input.num = Field(fields, "num");
  input.title = Field(fields, "title");
  input.name = Field(fields, "name");
  input.mail = Field(fields, "mail");
  input.url = Field(fields, "url");
  input.msg = Field(fields, "msg");
  // The deletion key is not kept: this board offers no deletion, and a secret that is
  // not stored cannot leak.
  return input;
}

// An unknown room or thread gives 404, a store failure 500, and every other error 400.
guint PostErrorStatus(PostError error) {
  switch (error) {
    case PostError::UnknownRoom:
    case PostError::UnknownThread:
      return SOUP_STATUS_NOT_FOUND;
    case PostError::StoreFailed:
      return SOUP_STATUS_INTERNAL_SERVER_ERROR;
    default:
      return SOUP_STATUS_BAD_REQUEST;
  }
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Day Today() { return DayOf(LocalNow()); }

// When the room last changed: its newest comment; nothing for a room without threads.
std::optional<std::time_t> LastPost(const RoomData& room) {
  std::optional<std::time_t> last;
  for (const Thread& thread : room.threads) {
    if (thread.comments.empty()) continue;
    const std::time_t t = LocalMoment(thread.comments.back().posted);
    if (!last || t > *last) last = t;
  }
  return last;
}

// The port of the first URI the server listens on, or 0 when it has none. The list and its URIs
// are freed.
int PortOf(SoupServer* server) {
  GSList* uris = soup_server_get_uris(server);
  int port = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return port;
}

}  // namespace

BoardServer::BoardServer(BoardStore& store, const BoardOptions& options)
    : store_(store), camera_on_(options.camera_on) {
  // Adapts a member handler that takes only the message to the Handler signature, which also
  // passes the path.
  const auto plain = [this](void (BoardServer::*handler)(SoupServerMessage*)) {
    return [this, handler](SoupServerMessage* msg, const std::string&) { (this->*handler)(msg); };
  };
  board_routes_ = {
      {"/", plain(&BoardServer::HandleTop)},
      {"/program/comment.php3", plain(&BoardServer::HandleComment)},
      {"/program/new_sl.php3", plain(&BoardServer::HandleNewThread)},
      {"/program/search_exec.php3", plain(&BoardServer::HandleSearch)},
  };
  // The switches add their routes to the sites server only; the board routes stay as listed above.
  if (options.test_hooks) {
    switches_ = std::make_unique<TestSwitches>(camera_on_);
    switches_->AddRoutes(sites_routes_);
  }
  board_ = soup_server_new("server-header", "nobaru-board ", nullptr);
  sites_ = soup_server_new("server-header", "nobaru-board ", nullptr);
  // The early handler runs once the headers are read, before the body. Only the board server has
  // one.
  soup_server_add_early_handler(board_, nullptr, &BoardServer::OnBoardEarly, this, nullptr);
  soup_server_add_handler(board_, nullptr, &BoardServer::OnBoard, this, nullptr);
  soup_server_add_handler(sites_, nullptr, &BoardServer::OnSites, this, nullptr);
}

BoardServer::~BoardServer() {
  switches_.reset();  // lets go of held requests while their connections still exist
  // Both servers stop before their last references are released.
  soup_server_disconnect(board_);
  soup_server_disconnect(sites_);
  g_object_unref(board_);
  g_object_unref(sites_);
}

// Binds both servers to loopback IPv4: the board on `port` and the sites server on port + 1, or
// both on system-chosen ports when port is 0. The real ports are then read back, so BoardBase and
// SitesBase use them. A failed bind throws Failure carrying GLib's message.
void BoardServer::Listen(int port) {
  const auto listen = [](SoupServer* server, int on) {
    GError* error = nullptr;
    if (!soup_server_listen_local(server, static_cast<guint>(on), SOUP_SERVER_LISTEN_IPV4_ONLY,
                                  &error)) {
      const std::string what = error ? error->message : "unknown error";
      g_clear_error(&error);
      throw Failure("cannot listen on 127.0.0.1:" + std::to_string(on) + ": " + what);
    }
  };
  listen(board_, port);
  listen(sites_, port == 0 ? 0 : port + 1);
  board_port_ = PortOf(board_);
  sites_port_ = PortOf(sites_);
}

std::string BoardServer::BoardBase() const {
  return "http://127.0.0.1:" + std::to_string(board_port_) + "/";
}

std::string BoardServer::SitesBase() const {
  return "http://127.0.0.1:" + std::to_string(sites_port_) + "/";
}

void BoardServer::OnBoardEarly(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*,
                               gpointer data) {
  auto* self = static_cast<BoardServer*>(data);
  if (self->switches_) self->switches_->Log(msg);

  // Refuse an oversized body before reading it.
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
  // Only a declared Content-Length can be checked here. A chunked body is checked again in
  // HandleBoard once it has been read.
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
      soup_message_headers_get_content_length(headers) > static_cast<goffset>(kMaxBody)) {
    SendHtml(msg, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE,
             MessagePage("書き込みエラー", "送られた内容が長すぎます（64KBまで）。"));
  }
}

void BoardServer::OnBoard(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                          gpointer data) {
  auto* self = static_cast<BoardServer*>(data);
  // When Intercept returns true, the switches have answered or are holding the request, so no page
  // is built.
  if (self->switches_ && self->switches_->Intercept(msg)) return;
  try {
    self->HandleBoard(msg, path ? path : "/");
  } catch (const Failure&) {
    SendHtml(msg, SOUP_STATUS_INTERNAL_SERVER_ERROR,
             MessagePage("サーバーエラー", "ページを作れませんでした。"));
  }
  if (self->switches_) self->switches_->Answered(msg);
}

void BoardServer::HandleBoard(SoupServerMessage* msg, const std::string& path) {
  // Catches bodies too large that the early handler could not see, such as chunked ones.
  if (Body(msg).size() > kMaxBody) {
    SendHtml(msg, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE,
             MessagePage("書き込みエラー", "送られた内容が長すぎます（64KBまで）。"));
    return;
  }
  // Script paths match exactly; anything else is taken as a room path.
  const auto route = board_routes_.find(path);
  if (route != board_routes_.end()) return route->second(msg, path);
  HandleRoomPath(msg, path);
}

void BoardServer::HandleTop(SoupServerMessage* msg) {
  if (!IsGet(msg)) return SendWrongMethod(msg, "GET, HEAD");
  SendHtml(msg, SOUP_STATUS_OK, TopPage(store_, SitesBase() + "searchhelp/search.htm"));
}

void BoardServer::HandleRoomPath(SoupServerMessage* msg, const std::string& path) {
  if (!IsGet(msg)) return SendWrongMethod(msg, "GET, HEAD");
  // Example: "/kunedo/012345_7.html" gives slash = 7, key "kunedo" and file "012345_7.html".
  // "/kunedo" has no second slash, so the key is the rest of the path.
  const std::size_t slash = path.find('/', 1);
  const std::string key = path.substr(1, slash == std::string::npos ? slash : slash - 1);
  const RoomData* room = store_.FindRoom(key);
  if (!room) return SendNotFound(msg);
  // A room named without its trailing slash is redirected to the folder, so the page's relative
  // links resolve.
  if (slash == std::string::npos) {
    soup_server_message_set_redirect(msg, SOUP_STATUS_MOVED_PERMANENTLY, (path + "/").c_str());
    return;
  }
  const std::string file = path.substr(slash + 1);
  if (file.empty() || file == "index.html") {
    SendPollablePage(msg, RoomPage(*room, switches_ ? switches_->ListExtra() : ""),
                     LastPost(*room));
    return;
  }
  // NNNNNN.html, NNNNNN_<anything>.html, or the link page NNNNNN_slink_CCCCCC.html.
  if (!file.ends_with(".html") || file.size() < 11 || !AllDigits(file.substr(0, 6))) {
    return SendNotFound(msg);
  }
  const int number = std::stoi(file.substr(0, 6));
  // What lies between the six digits and ".html". For "012345_7.html" it is "_7", and for a link
  // page it is "_slink_000003".
  const std::string rest = file.substr(6, file.size() - 6 - 5);
  if (!rest.empty() && rest[0] != '_') return SendNotFound(msg);
  const Thread* thread = store_.FindThread(key, number);
  // When the number belongs to a thread in another room, the 404 page links to the thread in that
  // room.
  if (!thread) {
    const RoomData* other = store_.RoomOfThread(number);
    if (!other) return SendNotFound(msg);
    const Thread* found = store_.FindThread(other->key, number);
    SendHtml(msg, SOUP_STATUS_NOT_FOUND,
             MessagePage("スレッドが見つかりません",
                         "スレッド " + ThreadNumberText(number) +
                             " はこの部屋にはありません。別の部屋にあります。",
                         ThreadHref(other->key, *found), found->title));
    return;
  }
  if (rest.starts_with("_slink")) {
    const std::string comment = rest.substr(6);
    // After "_slink" must come '_' and six digits, so the remainder is exactly seven characters.
    if (comment.size() != 7 || comment[0] != '_' || !AllDigits(comment.substr(1))) {
      return SendNotFound(msg);
    }
    const int index = std::stoi(comment.substr(1));
    // Comment numbers are 1-based positions, so comment 3 is comments[2].
    if (index < 1 || index > static_cast<int>(thread->comments.size())) return SendNotFound(msg);
    SendHtml(msg, SOUP_STATUS_OK, LinkPage(*room, *thread, thread->comments[index - 1]));
    return;
  }
  // The thread's newest comment gives Last-Modified for polling.
  SendPollablePage(msg,
                   ThreadPage(*room, *thread, switches_ ? switches_->Markup() : ThreadMarkup::Board),
                   LocalMoment(thread->comments.back().posted));
}

void BoardServer::HandleComment(SoupServerMessage* msg) {
  if (Method(msg) != "POST") return SendWrongMethod(msg, "POST");
  const PostInput input = ReadPost(Decode(Body(msg)));
  const PostResult result = store_.AddComment(input, LocalNow());
  if (result.error != PostError::None) {
    SendHtml(msg, PostErrorStatus(result.error),
             MessagePage("書き込みエラー", PostErrorText(result.error) +
                                               "\n内容を確かめて、もう一度書き込んでください。"));
    return;
  }
  // On success the thread is looked up again by room and number to get its title and its link for
  // the reply page.
  const Thread& thread = *store_.FindThread(result.room, result.thread);
  SendHtml(msg, SOUP_STATUS_OK,
           MessagePage("書き込みました",
                       "「" + thread.title + "」に" + std::to_string(result.comment) +
                           "件目のコメントとして書き込みました。",
                       ThreadHref(result.room, thread), "スレッドを読む"));
}

void BoardServer::HandleNewThread(SoupServerMessage* msg) {
  // HEAD counts as GET here. The room comes from the query string, and the form for that room is
  // shown.
  if (IsGet(msg)) {
    const FormFields fields = Decode(RawQuery(msg));
    const RoomData* room = store_.FindRoom(Field(fields, "room_name"));
    if (!room) {
      SendHtml(msg, SOUP_STATUS_NOT_FOUND,
               MessagePage("部屋が見つかりません", PostErrorText(PostError::UnknownRoom), "../",
                           "トップへ"));
      return;
    }
    SendHtml(msg, SOUP_STATUS_OK, NewThreadForm(*room));
    return;
  }
  if (Method(msg) != "POST") return SendWrongMethod(msg, "GET, HEAD, POST");
  const PostInput input = ReadPost(Decode(Body(msg)));
  const PostResult result = store_.AddThread(input, LocalNow());
  if (result.error != PostError::None) {
    SendHtml(
        msg, PostErrorStatus(result.error),
        MessagePage("スレッドを作れませんでした",
                    PostErrorText(result.error) + "\n内容を確かめて、もう一度お試しください。"));
    return;
  }
  const Thread& thread = *store_.FindThread(result.room, result.thread);
  SendHtml(msg, SOUP_STATUS_OK,
           MessagePage("スレッドを作成しました",
                       "新しいスレッド「" + thread.title + "」（スレッド番号 " +
                           ThreadNumberText(thread.number) + "）を作成しました。",
                       ThreadHref(result.room, thread), "作成したスレッドを開く"));
}

void BoardServer::HandleSearch(SoupServerMessage* msg) {
  // Query-string fields come first; on POST, body fields replace any of the same name.
  FormFields fields = Decode(RawQuery(msg));
  if (Method(msg) == "POST") {
    for (auto& [key, value] : Decode(Body(msg))) fields[key] = value;
  } else if (!IsGet(msg)) {
    return SendWrongMethod(msg, "GET, HEAD, POST");
  }
  SearchQuery query;
  std::string problem;
  // A problem is answered with 200 and a page shaped like a result.
  if (!ParseSearchQuery(fields, Today(), query, problem)) {
    SendHtml(msg, SOUP_STATUS_OK, SearchProblemPage(problem));
    return;
  }
  // The answer depends on the day as well as the posts: its bytes alone tell a change.
  SendPollablePage(msg, SearchPage(query, Search(store_, query)), std::nullopt);
}

// Routes take exact paths; every other path goes to the site pages.
void BoardServer::OnSites(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                          gpointer data) {
  auto* self = static_cast<BoardServer*>(data);
  const std::string where = path ? path : "/";
  const auto route = self->sites_routes_.find(where);
  if (route != self->sites_routes_.end()) return route->second(msg, where);
  self->HandleSitePage(msg, where);
}

void BoardServer::HandleSitePage(SoupServerMessage* msg, const std::string& path) {
  const FormFields fields = Decode(RawQuery(msg));
  const auto cate = fields.find("cate");
  const SiteContext context{BoardBase(), SitesBase(), camera_on_, Today()};
  std::string page;
  // An unknown path is unknown whatever the method, as are the test switches when off.
  if (!SitePage(path, cate == fields.end() ? "" : cate->second, context, page)) {
    return SendNotFound(msg);
  }
  // The method is checked only after a page is found, so a POST to a known page gets 405, not 404.
  if (!IsGet(msg)) return SendWrongMethod(msg, "GET, HEAD");
  SendHtml(msg, SOUP_STATUS_OK, page);
}

}  // namespace nobaru::local_board
