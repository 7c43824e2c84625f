/*
 * Sends HTML pages encoded as Shift_JIS and plain UTF-8 text through libsoup, and answers
 * conditional GETs for pollable pages. A UTF-8 page is converted to CP932, with unmappable
 * characters written as numeric references. For pollable pages, the converted bytes are hashed
 * into an ETag and checked against If-None-Match, or else If-Modified-Since. The result is a 304
 * without a body or a 200 with the page. The remaining helpers read a request's method, query,
 * body and form fields, and tell whether the peer is a loopback address.
 */
#include "local_board/board_http.h"

#include <cstdint>
#include <cstdio>

#include "core/cp932.h"
#include "local_board/board_pages.h"

namespace nobaru::local_board {

void SendHtml(SoupServerMessage* msg, guint status, const std::string& utf8_page) {
  // SOUP_MEMORY_COPY makes libsoup keep its own copy, so the local bytes may go when the function
  // returns.
  const std::string bytes = Utf8ToCp932(utf8_page, Unmappable::NumericReference);
  soup_server_message_set_status(msg, status, nullptr);
  soup_server_message_set_response(msg, "text/html; charset=Shift_JIS", SOUP_MEMORY_COPY,
                                   bytes.data(), bytes.size());
}

namespace {

// Whether an If-None-Match list names `etag` (weak comparison, as for GET).
bool EtagListed(std::string_view list, std::string_view etag) {
  // Stripping "W/" from both tags gives weak comparison, so W/"ab" matches "ab".
  const auto opaque = [](std::string_view tag) {
    if (tag.starts_with("W/")) tag.remove_prefix(2);
    return tag;
  };
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    // With no comma left, substr takes the rest of the list as the last item.
    std::string_view item = list.substr(0, comma);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    // "*" matches any tag; an empty item, as between two adjacent commas, matches nothing.
    if (item == "*" || (!item.empty() && opaque(item) == opaque(etag))) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

std::string HttpDate(std::time_t t) {
  GDateTime* when = g_date_time_new_from_unix_utc(static_cast<gint64>(t));
  char* text = soup_date_time_to_string(when, SOUP_DATE_HTTP);
  // A null string from libsoup gives an empty date; both the string and the GDateTime are
  // released.
  std::string out = text ? text : "";
  g_free(text);
  g_date_time_unref(when);
  return out;
}

// The moment an If-Modified-Since names; nothing when it is not a date.
std::optional<std::time_t> ParsedHttpDate(const char* text) {
  if (!text) return std::nullopt;
  // Null is returned for text that is not an HTTP date, which makes the header count as absent.
  GDateTime* when = soup_date_time_new_from_http_string(text);
  if (!when) return std::nullopt;
  const std::time_t t = static_cast<std::time_t>(g_date_time_to_unix(when));
  g_date_time_unref(when);
  return t;
}

}  // namespace

std::string PageEtag(std::string_view bytes) {
  // FNV-1a: the tag need only change with the bytes.
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  // The buffer fits two quotes, sixteen hex digits and the terminating NUL, which is 19 bytes.
  char text[24];
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
  return text;
}

void SendPollablePage(SoupServerMessage* msg, const std::string& utf8_page,
                      std::optional<std::time_t> modified) {
  const std::string bytes = Utf8ToCp932(utf8_page, Unmappable::NumericReference);
  // The tag is taken over the CP932 bytes actually sent, so it changes whenever the response body
  // would.
  const std::string etag = PageEtag(bytes);
  SoupMessageHeaders* in = soup_server_message_get_request_headers(msg);
  SoupMessageHeaders* out = soup_server_message_get_response_headers(msg);
  // Both headers are set before the status is chosen, so a 304 carries them too.
  soup_message_headers_replace(out, "ETag", etag.c_str());
  if (modified) soup_message_headers_replace(out, "Last-Modified", HttpDate(*modified).c_str());
  // If-None-Match decides when it is there; If-Modified-Since only without it.
  bool unchanged = false;
  if (const char* none_match = soup_message_headers_get_one(in, "If-None-Match")) {
    unchanged = EtagListed(none_match, etag);
  } else if (modified) {
    const std::optional<std::time_t> since =
        ParsedHttpDate(soup_message_headers_get_one(in, "If-Modified-Since"));
    // A page is unchanged when its time is at or before the client's date; a missing or unreadable
    // date leaves it changed and sends the page.
    unchanged = since && *modified <= *since;
  }
  if (unchanged) {
    // A 304 sends no body.
    soup_server_message_set_status(msg, SOUP_STATUS_NOT_MODIFIED, nullptr);
    return;
  }
  soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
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
  // HEAD is treated like GET.
  return method == "GET" || method == "HEAD";
}

std::string RawQuery(SoupServerMessage* msg) {
  const char* query = g_uri_get_query(soup_server_message_get_uri(msg));
  return query ? query : "";
}

std::string Body(SoupServerMessage* msg) {
  SoupMessageBody* body = soup_server_message_get_request_body(msg);
  GBytes* bytes = soup_message_body_flatten(body);
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // A null data pointer for an empty body gives an empty string; passing the size keeps embedded
  // NUL bytes.
  std::string out(data ? data : "", size);
  g_bytes_unref(bytes);
  return out;
}

FormFields Decode(const std::string& encoded) {
  FormFields fields;
  GHashTable* table = soup_form_decode(encoded.c_str());
  GHashTableIter iter;
  gpointer key, value;
  g_hash_table_iter_init(&iter, table);
  while (g_hash_table_iter_next(&iter, &key, &value)) {
    // Keys and values are copied into the map before the table is released.
    fields[static_cast<const char*>(key)] = static_cast<const char*>(value);
  }
  g_hash_table_unref(table);
  return fields;
}

bool IsLoopbackPeer(SoupServerMessage* msg) {
  GSocketAddress* address = soup_server_message_get_remote_address(msg);
  // A missing address, or one that is not an internet socket address, counts as not loopback.
  if (!address || !G_IS_INET_SOCKET_ADDRESS(address)) return false;
  GInetAddress* inet = g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(address));
  return g_inet_address_get_is_loopback(inet);
}

}  // namespace nobaru::local_board
