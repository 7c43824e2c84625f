#include "platform/gtk/soup_http_fetch.h"

#include <libsoup/soup.h>

#include <algorithm>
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

// A GET for an http or https address; throws Failure for anything else.
SoupMessage* NewGet(const std::string& url) {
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
  return message;
}

// The answer to a finished request, by the rules both kinds of fetch share.
FetchResult ResultOf(const std::string& url, SoupMessage* message, GBytes* body,
                     const GError* error, bool timed_out) {
  FetchResult result;
  if (timed_out) {
    result.failure = Describe(url, "no answer within the deadline");
    return result;
  }
  if (error) {
    result.failure =
        Describe(url, g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ? "cancelled"
                                                                               : error->message);
    return result;
  }
  const unsigned status = soup_message_get_status(message);
  if (status < 200 || status > 299) {
    const char* reason = soup_message_get_reason_phrase(message);
    result.failure = Describe(url, "HTTP status " + std::to_string(status) +
                                       (reason && *reason ? std::string(" ") + reason : ""));
    return result;
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(body ? g_bytes_get_data(body, &size) : nullptr);
  result.ok = true;
  result.body = Cp932ToUtf8(std::string_view(data ? data : "", size));
  return result;
}

}  // namespace

// One background fetch. Shared by the handle, libsoup's callback, the deadline and the
// event that delivers the answer, so whichever comes last frees it.
struct BackgroundRequest {
  std::string url;
  SoupMessage* message = nullptr;
  GCancellable* cancellable = g_cancellable_new();
  guint deadline_source = 0;
  bool timed_out = false;
  bool cancelled = false;  // the answer is no longer wanted
  std::function<void(const FetchResult&)> done;

  void Cancel() {
    cancelled = true;
    done = nullptr;
    g_cancellable_cancel(cancellable);
  }

  ~BackgroundRequest() {
    if (deadline_source) g_source_remove(deadline_source);
    if (message) g_object_unref(message);
    g_object_unref(cancellable);
  }
};

namespace {

class SoupBackgroundFetch : public BackgroundFetch {
 public:
  explicit SoupBackgroundFetch(std::shared_ptr<BackgroundRequest> request)
      : request_(std::move(request)) {}
  ~SoupBackgroundFetch() override { Cancel(); }
  void Cancel() override { request_->Cancel(); }

 private:
  std::shared_ptr<BackgroundRequest> request_;
};

struct Delivery {
  std::shared_ptr<BackgroundRequest> request;
  EventGate* gate;
  std::string failure;  // for an address that could not even be sent
};

// The answer, as an event of its own; dropped when it is no longer wanted by then.
void Deliver(EventGate& gate, std::shared_ptr<BackgroundRequest> request, FetchResult result) {
  if (request->cancelled) return;
  gate.Post([request, result = std::move(result)] {
    if (request->cancelled || !request->done) return;
    // Moved out first: the callback may drop the handle, and with it `done`.
    auto done = std::move(request->done);
    request->done = nullptr;
    done(result);
  });
}

void OnBackgroundSendAndRead(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
  BackgroundRequest& request = *delivery->request;
  GError* error = nullptr;
  GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
  if (request.deadline_source) {
    g_source_remove(request.deadline_source);
    request.deadline_source = 0;
  }
  if (!request.cancelled)
    Deliver(*delivery->gate, delivery->request,
            ResultOf(request.url, request.message, body, error, request.timed_out));
  if (body) g_bytes_unref(body);
  if (error) g_error_free(error);
}

}  // namespace

SoupHttpFetch::SoupHttpFetch(EventGate& gate) : gate_(gate), session_(soup_session_new()) {
  // libsoup's own timeout bounds each read, not the whole request; the deadline does that.
  soup_session_set_timeout(session_, 0);
}

SoupHttpFetch::~SoupHttpFetch() {
  Cancel();
  CancelBackground();
  soup_session_abort(session_);
  g_object_unref(session_);
}

std::string SoupHttpFetch::OpenURL(const std::string& url) {
  SoupMessage* message = NewGet(url);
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

  FetchResult result = ResultOf(url, message, request->body, request->error, !done);
  g_object_unref(message);
  if (!result.ok) throw Failure(result.failure);
  return std::move(result.body);
}

void SoupHttpFetch::Cancel() { pending_.CancelAll(); }

std::unique_ptr<BackgroundFetch> SoupHttpFetch::OpenURLAsync(
    const std::string& url, std::function<void(const FetchResult&)> done) {
  auto request = std::make_shared<BackgroundRequest>();
  request->url = url;
  request->done = std::move(done);
  std::erase_if(background_, [](const auto& weak) { return weak.expired(); });
  background_.push_back(request);

  try {
    request->message = NewGet(url);
  } catch (const Failure& e) {
    // Still later and on its own, as every answer comes.
    auto* delivery = new Delivery{request, &gate_, e.what()};
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          const Delivery& d = *static_cast<Delivery*>(data);
          FetchResult failed;
          failed.failure = d.failure;
          Deliver(*d.gate, d.request, std::move(failed));
          return G_SOURCE_REMOVE;
        },
        delivery, [](gpointer data) { delete static_cast<Delivery*>(data); });
    return std::make_unique<SoupBackgroundFetch>(request);
  }

  // The deadline only cancels; libsoup's callback then reports the request as timed out.
  request->deadline_source = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(std::max<long long>(0, deadline_.count())),
      [](gpointer data) -> gboolean {
        auto& r = *static_cast<BackgroundRequest*>(data);
        r.deadline_source = 0;
        r.timed_out = true;
        g_cancellable_cancel(r.cancellable);
        return G_SOURCE_REMOVE;
      },
      request.get(), nullptr);
  soup_session_send_and_read_async(session_, request->message, G_PRIORITY_DEFAULT,
                                   request->cancellable, OnBackgroundSendAndRead,
                                   new Delivery{request, &gate_, {}});
  return std::make_unique<SoupBackgroundFetch>(request);
}

void SoupHttpFetch::CancelBackground() {
  for (const auto& weak : background_)
    if (auto request = weak.lock()) request->Cancel();
  background_.clear();
}

}  // namespace nobaru::platform::gtk
