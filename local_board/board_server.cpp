#include "local_board/board_server.h"

#include <algorithm>
#include <ctime>

#include "core/cp932.h"
#include "core/failure.h"
#include "local_board/board_pages.h"
#include "local_board/site_pages.h"

namespace nobaru::board {
namespace {

constexpr std::size_t kMaxLoggedRequests = 100000;

void SendHtml(SoupServerMessage* msg, guint status, const std::string& utf8_page) {
  const std::string bytes = Utf8ToCp932(utf8_page, Unmappable::NumericReference);
  soup_server_message_set_status(msg, status, nullptr);
  soup_server_message_set_response(msg, "text/html; charset=Shift_JIS", SOUP_MEMORY_COPY,
                                   bytes.data(), bytes.size());
}

void SendText(SoupServerMessage* msg, guint status, const std::string& text) {
  soup_server_message_set_status(msg, status, nullptr);
  soup_server_message_set_response(msg, "text/plain; charset=UTF-8", SOUP_MEMORY_COPY, text.data(),
                                   text.size());
}

void SendNotFound(SoupServerMessage* msg) {
  SendHtml(msg, SOUP_STATUS_NOT_FOUND,
           MessagePage("ページが見つかりません", "お探しのページは見つかりませんでした。", "/",
                       "トップへ"));
}

void SendWrongMethod(SoupServerMessage* msg, const char* allowed) {
  soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Allow", allowed);
  SendHtml(msg, SOUP_STATUS_METHOD_NOT_ALLOWED,
           MessagePage("受け付けられません", "この方法ではページを開けません。", "/", "トップへ"));
}

std::string Method(SoupServerMessage* msg) { return soup_server_message_get_method(msg); }

bool IsGet(SoupServerMessage* msg) {
  const std::string method = Method(msg);
  return method == "GET" || method == "HEAD";
}

std::string RawQuery(SoupServerMessage* msg) {
  const char* query = g_uri_get_query(soup_server_message_get_uri(msg));
  return query ? query : "";
}

FormFields Decode(const std::string& encoded) {
  FormFields fields;
  GHashTable* table = soup_form_decode(encoded.c_str());
  GHashTableIter iter;
  gpointer key, value;
  g_hash_table_iter_init(&iter, table);
  while (g_hash_table_iter_next(&iter, &key, &value)) {
    fields[static_cast<const char*>(key)] = static_cast<const char*>(value);
  }
  g_hash_table_unref(table);
  return fields;
}

std::string Body(SoupServerMessage* msg) {
  SoupMessageBody* body = soup_server_message_get_request_body(msg);
  GBytes* bytes = soup_message_body_flatten(body);
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string out(data ? data : "", size);
  g_bytes_unref(bytes);
  return out;
}

// A Shift_JIS page sends a character that Shift_JIS cannot hold as "&#NNN;" (or
// "&#xHHH;"); a board on such pages shows it as the character that was typed.
std::string DecodeCharacterReferences(const std::string& text) {
  std::u32string in = Utf8ToU32(text), out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == U'&' && i + 3 < in.size() && in[i + 1] == U'#') {
      const bool hex = in[i + 2] == U'x' || in[i + 2] == U'X';
      std::size_t j = i + (hex ? 3 : 2);
      char32_t value = 0;
      std::size_t digits = 0;
      for (; j < in.size() && digits < 8; ++j, ++digits) {
        const char32_t c = in[j];
        int d = -1;
        if (c >= U'0' && c <= U'9') d = static_cast<int>(c - U'0');
        if (hex && c >= U'a' && c <= U'f') d = static_cast<int>(c - U'a' + 10);
        if (hex && c >= U'A' && c <= U'F') d = static_cast<int>(c - U'A' + 10);
        if (d < 0) break;
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
      }
      const bool usable = value >= 0x20 && value <= 0x10FFFF && !(value >= 0x7F && value < 0xA0) &&
                          !(value >= 0xD800 && value <= 0xDFFF);
      if (digits > 0 && j < in.size() && in[j] == U';' && usable) {
        out += value;
        i = j;
        continue;
      }
    }
    out += in[i];
  }
  return U32ToUtf8(out);
}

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

bool IsLoopbackPeer(SoupServerMessage* msg) {
  GSocketAddress* address = soup_server_message_get_remote_address(msg);
  if (!address || !G_IS_INET_SOCKET_ADDRESS(address)) return false;
  GInetAddress* inet = g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(address));
  return g_inet_address_get_is_loopback(inet);
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Day Today() {
  const DateTime now = FromTime(std::time(nullptr));
  return {now.year, now.month, now.day};
}

int PortOf(SoupServer* server) {
  GSList* uris = soup_server_get_uris(server);
  int port = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return port;
}

}  // namespace

BoardServer::BoardServer(BoardStore& store, bool camera_on) : store_(store), camera_on_(camera_on) {
  board_ = soup_server_new("server-header", "nobaru-board ", nullptr);
  sites_ = soup_server_new("server-header", "nobaru-board ", nullptr);
  soup_server_add_early_handler(board_, nullptr, &BoardServer::OnBoardEarly, this, nullptr);
  soup_server_add_handler(board_, nullptr, &BoardServer::OnBoard, this, nullptr);
  soup_server_add_handler(sites_, nullptr, &BoardServer::OnSites, this, nullptr);
  sweep_source_ = g_timeout_add_seconds(5, &BoardServer::OnSweep, this);
}

BoardServer::~BoardServer() {
  if (sweep_source_) g_source_remove(sweep_source_);
  for (Held& held : held_) {
    g_signal_handler_disconnect(held.msg, held.finished_handler);
    g_signal_handler_disconnect(held.msg, held.disconnected_handler);
    g_object_unref(held.msg);
  }
  held_.clear();
  soup_server_disconnect(board_);
  soup_server_disconnect(sites_);
  g_object_unref(board_);
  g_object_unref(sites_);
}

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
  GUri* uri = soup_server_message_get_uri(msg);
  const char* query = g_uri_get_query(uri);
  std::string line = Method(msg) + " " + g_uri_get_path(uri);
  if (query) line += std::string("?") + query;
  if (self->requests_.size() >= kMaxLoggedRequests) self->requests_.erase(self->requests_.begin());
  self->requests_.push_back(line);

  // Refuse an oversized body before reading it.
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
      soup_message_headers_get_content_length(headers) > static_cast<goffset>(kMaxBody)) {
    SendHtml(msg, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE,
             MessagePage("書き込みエラー", "送られた内容が長すぎます（64KBまで）。"));
  }
}

void BoardServer::OnBoard(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                          gpointer data) {
  auto* self = static_cast<BoardServer*>(data);
  if (self->mode_ == Mode::Error500) {
    SendHtml(msg, SOUP_STATUS_INTERNAL_SERVER_ERROR,
             MessagePage("サーバーエラー",
                         "ただいま掲示板が混み合っています。しばらくしてからお試しください。"));
    return;
  }
  if (self->mode_ == Mode::Hang) {
    self->Hold(msg);
    return;
  }
  try {
    self->HandleBoard(msg, path ? path : "/");
  } catch (const Failure&) {
    SendHtml(msg, SOUP_STATUS_INTERNAL_SERVER_ERROR,
             MessagePage("サーバーエラー", "ページを作れませんでした。"));
  }
  if (self->mode_ == Mode::Stall) self->Stall(msg);
}

void BoardServer::HandleBoard(SoupServerMessage* msg, const std::string& path) {
  if (Body(msg).size() > kMaxBody) {
    SendHtml(msg, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE,
             MessagePage("書き込みエラー", "送られた内容が長すぎます（64KBまで）。"));
    return;
  }
  if (path == "/") {
    if (!IsGet(msg)) return SendWrongMethod(msg, "GET, HEAD");
    SendHtml(msg, SOUP_STATUS_OK, TopPage(store_, SitesBase() + "searchhelp/search.htm"));
  } else if (path == "/program/comment.php3") {
    HandleComment(msg);
  } else if (path == "/program/new_sl.php3") {
    HandleNewThread(msg);
  } else if (path == "/program/search_exec.php3") {
    HandleSearch(msg);
  } else {
    HandleRoomPath(msg, path);
  }
}

void BoardServer::HandleRoomPath(SoupServerMessage* msg, const std::string& path) {
  if (!IsGet(msg)) return SendWrongMethod(msg, "GET, HEAD");
  const std::size_t slash = path.find('/', 1);
  const std::string key = path.substr(1, slash == std::string::npos ? slash : slash - 1);
  const RoomData* room = store_.FindRoom(key);
  if (!room) return SendNotFound(msg);
  if (slash == std::string::npos) {
    soup_server_message_set_redirect(msg, SOUP_STATUS_MOVED_PERMANENTLY, (path + "/").c_str());
    return;
  }
  const std::string file = path.substr(slash + 1);
  if (file.empty() || file == "index.html") {
    SendHtml(msg, SOUP_STATUS_OK, RoomPage(*room));
    return;
  }
  // NNNNNN.html, NNNNNN_<anything>.html, or the link page NNNNNN_slink_CCCCCC.html.
  if (!file.ends_with(".html") || file.size() < 11 || !AllDigits(file.substr(0, 6))) {
    return SendNotFound(msg);
  }
  const int number = std::stoi(file.substr(0, 6));
  const std::string rest = file.substr(6, file.size() - 6 - 5);
  if (!rest.empty() && rest[0] != '_') return SendNotFound(msg);
  const Thread* thread = store_.FindThread(key, number);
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
    if (comment.size() != 7 || comment[0] != '_' || !AllDigits(comment.substr(1))) {
      return SendNotFound(msg);
    }
    const int index = std::stoi(comment.substr(1));
    if (index < 1 || index > static_cast<int>(thread->comments.size())) return SendNotFound(msg);
    SendHtml(msg, SOUP_STATUS_OK, LinkPage(*room, *thread, thread->comments[index - 1]));
    return;
  }
  SendHtml(msg, SOUP_STATUS_OK, ThreadPage(*room, *thread));
}

void BoardServer::HandleComment(SoupServerMessage* msg) {
  if (Method(msg) != "POST") return SendWrongMethod(msg, "POST");
  const PostInput input = ReadPost(Decode(Body(msg)));
  const PostResult result = store_.AddComment(input, FromTime(std::time(nullptr)));
  if (result.error != PostError::None) {
    SendHtml(msg, PostErrorStatus(result.error),
             MessagePage("書き込みエラー", PostErrorText(result.error) +
                                               "\n内容を確かめて、もう一度書き込んでください。"));
    return;
  }
  const Thread& thread = *store_.FindThread(result.room, result.thread);
  SendHtml(msg, SOUP_STATUS_OK,
           MessagePage("書き込みました",
                       "「" + thread.title + "」に" + std::to_string(result.comment) +
                           "件目のコメントとして書き込みました。",
                       ThreadHref(result.room, thread), "スレッドを読む"));
}

void BoardServer::HandleNewThread(SoupServerMessage* msg) {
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
  const PostResult result = store_.AddThread(input, FromTime(std::time(nullptr)));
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
  FormFields fields = Decode(RawQuery(msg));
  if (Method(msg) == "POST") {
    for (auto& [key, value] : Decode(Body(msg))) fields[key] = value;
  } else if (!IsGet(msg)) {
    return SendWrongMethod(msg, "GET, HEAD, POST");
  }
  SearchQuery query;
  std::string problem;
  if (!ParseSearchQuery(fields, Today(), query, problem)) {
    SendHtml(msg, SOUP_STATUS_OK, SearchProblemPage(problem));
    return;
  }
  SendHtml(msg, SOUP_STATUS_OK, SearchPage(query, store_.Search(query)));
}

void BoardServer::OnSites(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                          gpointer data) {
  auto* self = static_cast<BoardServer*>(data);
  self->HandleSites(msg, path ? path : "/");
}

void BoardServer::HandleSites(SoupServerMessage* msg, const std::string& path) {
  if (path.starts_with("/control/")) return HandleControl(msg, path);
  if (!IsGet(msg)) return SendWrongMethod(msg, "GET, HEAD");
  const FormFields fields = Decode(RawQuery(msg));
  const auto cate = fields.find("cate");
  const SiteContext context{BoardBase(), SitesBase(), camera_on_, Today()};
  std::string page;
  if (!SitePage(path, cate == fields.end() ? "" : cate->second, context, page)) {
    return SendNotFound(msg);
  }
  SendHtml(msg, SOUP_STATUS_OK, page);
}

void BoardServer::HandleControl(SoupServerMessage* msg, const std::string& path) {
  if (!IsLoopbackPeer(msg)) return SendText(msg, SOUP_STATUS_FORBIDDEN, "forbidden\n");
  const FormFields fields = Decode(RawQuery(msg));
  const auto get = [&](const char* key) {
    const auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
  };
  if (path == "/control/camera") {
    if (Method(msg) != "POST") return SendText(msg, SOUP_STATUS_METHOD_NOT_ALLOWED, "POST only\n");
    const std::string state = get("state");
    if (state != "on" && state != "off") {
      return SendText(msg, SOUP_STATUS_BAD_REQUEST, "state must be on or off\n");
    }
    camera_on_ = state == "on";
    return SendText(msg, SOUP_STATUS_OK, "camera " + state + "\n");
  }
  if (path == "/control/requests") {
    if (get("clear") == "1") {
      requests_.clear();
      return SendText(msg, SOUP_STATUS_OK, "");
    }
    std::string text;
    for (const std::string& line : requests_) text += line + "\n";
    return SendText(msg, SOUP_STATUS_OK, text);
  }
  if (path == "/control/status") {
    const std::string code = get("code");
    if (code == "500") {
      mode_ = Mode::Error500;
    } else if (code == "hang") {
      mode_ = Mode::Hang;
    } else if (code == "stall") {
      mode_ = Mode::Stall;
    } else if (code == "ok") {
      mode_ = Mode::Normal;
      ReleaseAll();
    } else {
      return SendText(msg, SOUP_STATUS_BAD_REQUEST, "code must be 500, hang, stall or ok\n");
    }
    return SendText(msg, SOUP_STATUS_OK, "status " + code + "\n");
  }
  SendText(msg, SOUP_STATUS_NOT_FOUND, "no such control\n");
}

void BoardServer::Hold(SoupServerMessage* msg) {
  g_object_ref(msg);
  soup_server_message_pause(msg);
  const gulong finished =
      g_signal_connect(msg, "finished", G_CALLBACK(&BoardServer::OnHeldGone), this);
  const gulong disconnected =
      g_signal_connect(msg, "disconnected", G_CALLBACK(&BoardServer::OnHeldGone), this);
  held_.push_back({msg, g_get_monotonic_time(), finished, disconnected, false, {}});
}

// The answer already made goes out as its head and first half, then nothing more until
// released: a page that has begun to arrive and stalls.
void BoardServer::Stall(SoupServerMessage* msg) {
  SoupMessageBody* body = soup_server_message_get_response_body(msg);
  GBytes* bytes = soup_message_body_flatten(body);
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  const std::string page(data ? data : "", size);
  g_bytes_unref(bytes);
  soup_message_body_truncate(body);
  soup_message_headers_set_encoding(soup_server_message_get_response_headers(msg),
                                    SOUP_ENCODING_CHUNKED);
  const std::size_t first = page.size() / 2;
  soup_message_body_append(body, SOUP_MEMORY_COPY, page.data(), first);
  Hold(msg);
  held_.back().stalled = true;
  held_.back().rest = page.substr(first);
  soup_server_message_unpause(msg);  // sends what there is, then waits for more
}

void BoardServer::Release(std::size_t index) {
  Held held = held_[index];
  held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(index));
  g_signal_handler_disconnect(held.msg, held.finished_handler);
  g_signal_handler_disconnect(held.msg, held.disconnected_handler);
  if (held.stalled) {
    SoupMessageBody* body = soup_server_message_get_response_body(held.msg);
    soup_message_body_append(body, SOUP_MEMORY_COPY, held.rest.data(), held.rest.size());
    soup_message_body_complete(body);
  } else {
    SendHtml(held.msg, SOUP_STATUS_SERVICE_UNAVAILABLE,
             MessagePage("応答できません",
                         "掲示板が応答しませんでした。しばらくしてからお試しください。"));
  }
  soup_server_message_unpause(held.msg);
  g_object_unref(held.msg);
}

void BoardServer::ReleaseAll() {
  while (!held_.empty()) Release(0);
}

void BoardServer::Forget(SoupServerMessage* msg) {
  for (std::size_t i = 0; i < held_.size(); ++i) {
    if (held_[i].msg != msg) continue;
    g_signal_handler_disconnect(msg, held_[i].finished_handler);
    g_signal_handler_disconnect(msg, held_[i].disconnected_handler);
    held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
    g_object_unref(msg);
    return;
  }
}

void BoardServer::OnHeldGone(SoupServerMessage* msg, gpointer data) {
  static_cast<BoardServer*>(data)->Forget(msg);
}

gboolean BoardServer::OnSweep(gpointer data) {
  auto* self = static_cast<BoardServer*>(data);
  const std::int64_t limit = g_get_monotonic_time() - kHoldLimitSeconds * G_USEC_PER_SEC;
  for (std::size_t i = 0; i < self->held_.size();) {
    if (self->held_[i].since <= limit) {
      self->Release(i);
    } else {
      ++i;
    }
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace nobaru::board
