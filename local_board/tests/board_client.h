#pragma once

#include <map>
#include <string>

#include <libsoup/soup.h>

namespace nobaru::board_test {

struct Reply {
  guint status = 0;
  std::string content_type;
  std::string bytes;    // as received
  std::string text;     // decoded from CP932
  bool failed = false;  // no HTTP answer at all (refused, timed out)
  std::map<std::string, std::string> headers;  // the answer's ETag and Last-Modified, when sent
};

// Blocking HTTP through libsoup; no redirects followed.
class Client {
 public:
  explicit Client(guint timeout_seconds = 10);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  Reply Get(const std::string& url);
  // With request headers of its own (If-None-Match, …).
  Reply Get(const std::string& url, const std::map<std::string, std::string>& headers);
  Reply Post(const std::string& url, const std::string& form_body);
  Reply Send(const char* method, const std::string& url, const std::string& body = "",
             const std::map<std::string, std::string>& headers = {});

 private:
  SoupSession* session_;
};

// UTF-8 text as percent-encoded CP932, the way a Shift_JIS page submits a form.
std::string FormEncode(const std::map<std::string, std::string>& fields);
std::string PercentCp932(const std::string& utf8);

}  // namespace nobaru::board_test
