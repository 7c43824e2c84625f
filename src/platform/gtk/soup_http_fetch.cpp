#include "platform/gtk/soup_http_fetch.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "core/cp932.h"
#include "core/failure.h"
#include "platform/gtk/nested_wait.h"

namespace nobaru::platform::gtk {

namespace {

constexpr gsize kChunkSize = 64 * 1024;

// One GET from its sending to its last byte. The body is read chunk by chunk, so that a
// page too large is stopped as soon as it passes the limit rather than after it has all
// arrived. Shared by the one waiting for it and libsoup's callbacks: after a deadline or
// a cancel the callbacks still arrive, later.
struct Transfer {
  std::string url;
  SoupMessage* message = nullptr;
  GCancellable* cancellable = nullptr;
  GInputStream* stream = nullptr;
  std::size_t limit = kFetchSizeLimit;
  PageValidators known;  // sent as conditions; a 304 then is an answer, not a failure
  std::string bytes;
  GError* error = nullptr;
  bool too_large = false;
  bool timed_out = false;
  bool reading = false;  // a read is under way on the stream
  bool finished = false;
  std::function<void()> on_finished;  // runs once, at the end

  ~Transfer() {
    if (stream) g_object_unref(stream);
    if (message) g_object_unref(message);
    if (cancellable) g_object_unref(cancellable);
    if (error) g_error_free(error);
  }
};
using TransferPtr = std::shared_ptr<Transfer>;

// What the callbacks hold: one reference to the transfer each.
TransferPtr* Hold(const TransferPtr& transfer) { return new TransferPtr(transfer); }
TransferPtr Release(gpointer data) {
  std::unique_ptr<TransferPtr> holder(static_cast<TransferPtr*>(data));
  return *holder;
}

void Finish(const TransferPtr& t, bool at_end) {
  if (t->finished) return;
  t->finished = true;
  // Ends what is still under way. A stream closed before its end would otherwise wait
  // for the rest of the answer, which may never come; the cancel drops the connection.
  if (!at_end) g_cancellable_cancel(t->cancellable);
  // With a read under way the stream cannot close yet; the end of that read closes it.
  if (t->stream && !t->reading)
    g_input_stream_close_async(t->stream, G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
  if (auto done = std::exchange(t->on_finished, nullptr)) done();
}

void ReadNext(const TransferPtr& t);

void OnRead(GObject* source, GAsyncResult* result, gpointer data) {
  TransferPtr t = Release(data);
  t->reading = false;
  GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result,
                                                   t->finished ? nullptr : &t->error);
  const gsize size = chunk ? g_bytes_get_size(chunk) : 0;
  if (chunk && size > 0 && !t->finished) {
    // Counted as it arrives: a page never grows past the limit in memory.
    if (t->bytes.size() + size > t->limit) {
      t->too_large = true;
    } else {
      const auto* bytes = static_cast<const char*>(g_bytes_get_data(chunk, nullptr));
      t->bytes.append(bytes, size);
    }
  }
  if (chunk) g_bytes_unref(chunk);
  if (t->finished) {
    g_input_stream_close_async(t->stream, G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
    return;
  }
  if (!chunk || t->too_large) return Finish(t, false);
  if (size == 0) return Finish(t, true);
  ReadNext(t);
}

void ReadNext(const TransferPtr& t) {
  t->reading = true;
  g_input_stream_read_bytes_async(t->stream, kChunkSize, G_PRIORITY_DEFAULT, t->cancellable, OnRead,
                                  Hold(t));
}

void OnSent(GObject* source, GAsyncResult* result, gpointer data) {
  TransferPtr t = Release(data);
  GInputStream* stream =
      soup_session_send_finish(SOUP_SESSION(source), result, t->finished ? nullptr : &t->error);
  if (t->finished) {
    if (stream) {
      g_input_stream_close_async(stream, G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
      g_object_unref(stream);
    }
    return;
  }
  t->stream = stream;
  if (!stream) return Finish(t, false);
  const unsigned status = soup_message_get_status(t->message);
  // A 304 has no body to read.
  if (status == SOUP_STATUS_NOT_MODIFIED && !t->known.Empty()) return Finish(t, true);
  // An error page is not wanted, only its status.
  if (status < 200 || status > 299) return Finish(t, false);
  ReadNext(t);
}

void Begin(SoupSession* session, const TransferPtr& t) {
  soup_session_send_async(session, t->message, G_PRIORITY_DEFAULT, t->cancellable, OnSent, Hold(t));
}

// What the caller gets to read in a failure: the address and a technical cause.
std::string Describe(const std::string& url, const std::string& cause) {
  return "fetch of " + url + " failed: " + cause;
}

// A GET for an http or https address; throws FetchFailure for anything else.
SoupMessage* NewGet(const std::string& url) {
  GError* parse_error = nullptr;
  GUri* uri = g_uri_parse(url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), &parse_error);
  if (!uri) {
    std::string cause = parse_error ? parse_error->message : "invalid address";
    g_clear_error(&parse_error);
    throw FetchFailure(FetchTrouble::Other, Describe(url, cause));
  }
  const char* scheme = g_uri_get_scheme(uri);
  const bool web = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 ||
                              g_ascii_strcasecmp(scheme, "https") == 0);
  SoupMessage* message = web ? soup_message_new_from_uri(SOUP_METHOD_GET, uri) : nullptr;
  g_uri_unref(uri);
  if (!message)
    throw FetchFailure(FetchTrouble::Other, Describe(url, "not an http or https address"));
  return message;
}

// Nobody to talk to: the connection could not even be made.
bool Unreachable(const GError* error) {
  if (error->domain == G_RESOLVER_ERROR) return true;
  if (error->domain != G_IO_ERROR) return false;
  switch (error->code) {
    case G_IO_ERROR_CONNECTION_REFUSED:
    case G_IO_ERROR_HOST_NOT_FOUND:
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_NETWORK_UNREACHABLE:
      return true;
    default:
      return false;
  }
}

FetchResult Failed(FetchTrouble trouble, const std::string& url, const std::string& cause,
                   unsigned status = 0) {
  FetchResult result;
  result.trouble = trouble;
  result.failure = Describe(url, cause);
  result.status = status;
  return result;
}

// The answer to a finished transfer, by the rules both kinds of fetch share.
FetchResult ResultOf(const Transfer& t) {
  if (t.too_large)
    return Failed(FetchTrouble::TooLarge, t.url,
                  "the page is larger than " + std::to_string(t.limit) + " bytes");
  if (t.timed_out) return Failed(FetchTrouble::TimedOut, t.url, "no answer within the deadline");
  const GError* error = t.error;
  if (error) {
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
      return Failed(FetchTrouble::Cancelled, t.url, "cancelled");
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
      return Failed(FetchTrouble::TimedOut, t.url, error->message);
    return Failed(Unreachable(error) ? FetchTrouble::NoAnswer : FetchTrouble::Other, t.url,
                  error->message);
  }
  const unsigned status = soup_message_get_status(t.message);
  SoupMessageHeaders* headers = soup_message_get_response_headers(t.message);
  const auto header = [headers](const char* name) {
    const char* value = soup_message_headers_get_one(headers, name);
    return std::string(value ? value : "");
  };
  if (status == SOUP_STATUS_NOT_MODIFIED && !t.known.Empty()) {
    FetchResult result;
    result.ok = true;
    result.not_modified = true;
    result.status = status;
    // A 304 may leave out what has not changed.
    result.validators.etag = header("ETag");
    result.validators.last_modified = header("Last-Modified");
    if (result.validators.etag.empty()) result.validators.etag = t.known.etag;
    if (result.validators.last_modified.empty())
      result.validators.last_modified = t.known.last_modified;
    return result;
  }
  if (status < 200 || status > 299) {
    const char* reason = soup_message_get_reason_phrase(t.message);
    return Failed(FetchTrouble::HttpStatus, t.url,
                  "HTTP status " + std::to_string(status) +
                      (reason && *reason ? std::string(" ") + reason : ""),
                  status);
  }
  FetchResult result;
  result.ok = true;
  result.status = status;
  result.body = Cp932ToUtf8(t.bytes);
  result.validators.etag = header("ETag");
  result.validators.last_modified = header("Last-Modified");
  return result;
}

}  // namespace

// One background fetch. Shared by the handle, the transfer's end, the deadline and the
// event that delivers the answer, so whichever comes last frees it.
struct BackgroundRequest {
  TransferPtr transfer = std::make_shared<Transfer>();
  guint deadline_source = 0;
  bool cancelled = false;  // the answer is no longer wanted
  std::function<void(const FetchResult&)> done;

  void Cancel() {
    cancelled = true;
    done = nullptr;
    g_cancellable_cancel(transfer->cancellable);
  }

  ~BackgroundRequest() {
    if (deadline_source) g_source_remove(deadline_source);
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

struct Delivery {
  std::shared_ptr<BackgroundRequest> request;
  EventGate* gate;
  FetchResult failed;  // for an address that could not even be sent
};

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
  auto t = std::make_shared<Transfer>();
  t->url = url;
  t->message = NewGet(url);
  t->limit = size_limit_;
  t->cancellable = g_object_ref(pending_.Begin());
  auto wait = std::make_shared<NestedWait>();
  t->on_finished = [wait] { wait->Finish(); };
  Begin(session_, t);
  if (!wait->Run(deadline_)) {
    t->timed_out = true;
    Finish(t, false);
  }
  pending_.End(t->cancellable);

  FetchResult result = ResultOf(*t);
  if (!result.ok) throw FetchFailure(result.trouble, result.failure, result.status);
  return std::move(result.body);
}

void SoupHttpFetch::Cancel() { pending_.CancelAll(); }

std::unique_ptr<BackgroundFetch> SoupHttpFetch::OpenURLAsync(
    const std::string& url, std::function<void(const FetchResult&)> done) {
  return OpenURLConditional(url, PageValidators{}, std::move(done));
}

std::unique_ptr<BackgroundFetch> SoupHttpFetch::OpenURLConditional(
    const std::string& url, const PageValidators& known,
    std::function<void(const FetchResult&)> done) {
  auto request = std::make_shared<BackgroundRequest>();
  Transfer& t = *request->transfer;
  t.url = url;
  t.known = known;
  t.limit = size_limit_;
  t.cancellable = g_cancellable_new();
  request->done = std::move(done);
  std::erase_if(background_, [](const auto& weak) { return weak.expired(); });
  background_.push_back(request);

  try {
    t.message = NewGet(url);
    SoupMessageHeaders* headers = soup_message_get_request_headers(t.message);
    if (!known.etag.empty())
      soup_message_headers_replace(headers, "If-None-Match", known.etag.c_str());
    if (!known.last_modified.empty())
      soup_message_headers_replace(headers, "If-Modified-Since", known.last_modified.c_str());
  } catch (const FetchFailure& e) {
    // Still later and on its own, as every answer comes.
    FetchResult failed;
    failed.failure = e.what();
    failed.trouble = e.trouble;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          Delivery& d = *static_cast<Delivery*>(data);
          Deliver(*d.gate, d.request, std::move(d.failed));
          return G_SOURCE_REMOVE;
        },
        new Delivery{request, &gate_, std::move(failed)},
        [](gpointer data) { delete static_cast<Delivery*>(data); });
    return std::make_unique<SoupBackgroundFetch>(request);
  }

  // The deadline only ends the transfer; the end then reports it as timed out.
  request->deadline_source = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(std::max<long long>(0, deadline_.count())),
      [](gpointer data) -> gboolean {
        auto& r = *static_cast<BackgroundRequest*>(data);
        r.deadline_source = 0;
        r.transfer->timed_out = true;
        Finish(r.transfer, false);
        return G_SOURCE_REMOVE;
      },
      request.get(), nullptr);
  // Weak: a request dropped by its handle ends without delivering anything.
  t.on_finished = [weak = std::weak_ptr<BackgroundRequest>(request), gate = &gate_] {
    auto r = weak.lock();
    if (!r) return;
    if (r->deadline_source) {
      g_source_remove(r->deadline_source);
      r->deadline_source = 0;
    }
    if (!r->cancelled) Deliver(*gate, r, ResultOf(*r->transfer));
  };
  Begin(session_, request->transfer);
  return std::make_unique<SoupBackgroundFetch>(request);
}

void SoupHttpFetch::CancelBackground() {
  for (const auto& weak : background_)
    if (auto request = weak.lock()) request->Cancel();
  background_.clear();
}

}  // namespace nobaru::platform::gtk
