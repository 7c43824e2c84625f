/*
 * A blocking HTTP client for tests: it sends GET or POST through one libsoup session and returns
 * the status, Content-Type, raw bytes, CP932-decoded text and any ETag and Last-Modified headers
 * in a Reply. The two helpers encode form fields as percent-encoded CP932, the way a Shift_JIS
 * page submits them.
 */
#include "local_board/tests/board_client.h"

#include <stdexcept>

#include "core/cp932.h"

namespace nobaru::board_test {

Client::Client(guint timeout_seconds)
    : session_(soup_session_new_with_options("timeout", timeout_seconds, nullptr)) {}

Client::~Client() { g_object_unref(session_); }

Reply Client::Get(const std::string& url) { return Send("GET", url); }

Reply Client::Get(const std::string& url, const std::map<std::string, std::string>& headers) {
  return Send("GET", url, "", headers);
}

Reply Client::Post(const std::string& url, const std::string& form_body) {
  return Send("POST", url, form_body);
}

Reply Client::Send(const char* method, const std::string& url, const std::string& body,
                   const std::map<std::string, std::string>& headers) {
  Reply reply;
  SoupMessage* msg = soup_message_new(method, url.c_str());
  if (!msg) throw std::runtime_error("bad URL " + url);
  // Redirects are not followed, so a 3xx answer reaches the test with its own status.
  soup_message_add_flags(msg, SOUP_MESSAGE_NO_REDIRECT);
  for (const auto& [name, value] : headers)
    soup_message_headers_replace(soup_message_get_request_headers(msg), name.c_str(),
                                 value.c_str());
  // Only POST carries a body, sent as a form; for GET the body argument is ignored.
  if (std::string(method) == "POST") {
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    soup_message_set_request_body_from_bytes(msg, "application/x-www-form-urlencoded", bytes);
    g_bytes_unref(bytes);
  }
  GError* error = nullptr;
  GBytes* answer = soup_session_send_and_read(session_, msg, nullptr, &error);
  // With no HTTP answer, status stays 0, failed is set and the error is discarded.
  if (!answer) {
    reply.failed = true;
    g_clear_error(&error);
  } else {
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(answer, &size));
    reply.bytes.assign(data ? data : "", size);
    g_bytes_unref(answer);
    reply.status = soup_message_get_status(msg);
    const char* type =
        soup_message_headers_get_one(soup_message_get_response_headers(msg), "Content-Type");
    reply.content_type = type ? type : "";
    // No other response headers are kept.
    for (const char* name : {"ETag", "Last-Modified"})
      if (const char* value =
              soup_message_headers_get_one(soup_message_get_response_headers(msg), name))
        reply.headers[name] = value;
    reply.text = Cp932ToUtf8(reply.bytes);
  }
  g_object_unref(msg);
  return reply;
}

std::string PercentCp932(const std::string& utf8) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // Characters CP932 cannot hold become numeric references first. Unreserved bytes pass, space
  // becomes '+', and every other byte becomes %XX in upper-case hex, so "a b&" gives "a+b%26".
  for (unsigned char c : Utf8ToCp932(utf8, Unmappable::NumericReference)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '*') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string FormEncode(const std::map<std::string, std::string>& fields) {
  std::string out;
  // Keys come out in std::map order, which is sorted, and are not encoded themselves.
  for (const auto& [key, value] : fields) {
    if (!out.empty()) out += '&';
    out += key + "=" + PercentCp932(value);
  }
  return out;
}

}  // namespace nobaru::board_test
