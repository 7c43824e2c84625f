#include "platform/gtk/soup_http_fetch.h"

#include <libsoup/soup.h>

#include <memory>

#include "core/cp932.h"
#include "core/failure.h"
#include "platform/gtk/nested_wait.h"

namespace nobaru::platform::gtk {

namespace {

// Lives until both the waiter and libsoup's callback are done with it: after a
// deadline the callback still arrives, later, with the cancellation.
struct Request {
  NestedWait wait;
  GBytes* body = nullptr;
  GError* error = nullptr;
  bool abandoned = false;

  ~Request() {
    if (body) g_bytes_unref(body);
    if (error) g_error_free(error);
  }
};

void OnSendAndRead(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<Request>> holder(static_cast<std::shared_ptr<Request>*>(data));
  Request& request = **holder;
  request.body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &request.error);
  if (!request.abandoned) request.wait.Finish();
}

// What the caller gets to read in a Failure: the address and a technical cause.
std::string Describe(const std::string& url, const std::string& cause) {
  return "fetch of " + url + " failed: " + cause;
}

}  // namespace

SoupHttpFetch::SoupHttpFetch() : session_(soup_session_new()) {
  // libsoup's own timeout bounds each read, not the whole request; the deadline does that.
  soup_session_set_timeout(session_, 0);
}

SoupHttpFetch::~SoupHttpFetch() {
  Cancel();
  soup_session_abort(session_);
  g_object_unref(session_);
}

std::string SoupHttpFetch::OpenURL(const std::string& url) {
  GError* parse_error = nullptr;
  GUri* uri = g_uri_parse(url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), &parse_error);
  if (!uri) {
    std::string cause = parse_error ? parse_error->message : "invalid address";
    g_clear_error(&parse_error);
    throw Failure(Describe(url, cause));
  }
  const char* scheme = g_uri_get_scheme(uri);
  const bool web = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 ||
                              g_ascii_strcasecmp(scheme, "https") == 0);
  SoupMessage* message = web ? soup_message_new_from_uri(SOUP_METHOD_GET, uri) : nullptr;
  g_uri_unref(uri);
  if (!message) throw Failure(Describe(url, "not an http or https address"));

  auto request = std::make_shared<Request>();
  GCancellable* cancellable = pending_.Begin();
  soup_session_send_and_read_async(session_, message, G_PRIORITY_DEFAULT, cancellable,
                                   OnSendAndRead, new std::shared_ptr<Request>(request));
  bool done = request->wait.Run(deadline_);
  if (!done) {
    g_cancellable_cancel(cancellable);
    request->abandoned = true;
  }
  pending_.End(cancellable);

  const unsigned status = soup_message_get_status(message);
  const std::string reason =
      soup_message_get_reason_phrase(message) ? soup_message_get_reason_phrase(message) : "";
  g_object_unref(message);

  if (!done) throw Failure(Describe(url, "no answer within the deadline"));
  if (request->error) {
    if (g_error_matches(request->error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
      throw Failure(Describe(url, "cancelled"));
    throw Failure(Describe(url, request->error->message));
  }
  if (status < 200 || status > 299)
    throw Failure(Describe(
        url, "HTTP status " + std::to_string(status) + (reason.empty() ? "" : " " + reason)));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(request->body, &size));
  return Cp932ToUtf8(std::string_view(data ? data : "", size));
}

void SoupHttpFetch::Cancel() { pending_.CancelAll(); }

}  // namespace nobaru::platform::gtk
