#include "local_board/board_http.h"

#include "core/cp932.h"
#include "local_board/board_pages.h"

namespace nobaru::local_board {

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

std::string Body(SoupServerMessage* msg) {
  SoupMessageBody* body = soup_server_message_get_request_body(msg);
  GBytes* bytes = soup_message_body_flatten(body);
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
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
    fields[static_cast<const char*>(key)] = static_cast<const char*>(value);
  }
  g_hash_table_unref(table);
  return fields;
}

bool IsLoopbackPeer(SoupServerMessage* msg) {
  GSocketAddress* address = soup_server_message_get_remote_address(msg);
  if (!address || !G_IS_INET_SOCKET_ADDRESS(address)) return false;
  GInetAddress* inet = g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(address));
  return g_inet_address_get_is_loopback(inet);
}

}  // namespace nobaru::local_board
