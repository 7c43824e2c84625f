/*
 * Keeps libsoup server messages paused on purpose and answers them later. Hold takes a reference,
 * pauses the message and connects "finished" and "disconnected" so a client that leaves is dropped
 * through Forget. Stall sends the first half of an answer already built and keeps the rest.
 * Release sends that rest, or a 503 page for a plain hold, then unpauses and drops the reference.
 * A five-second timer sweeps out holds older than kHoldLimitSeconds. The destructor removes the
 * timer and drops every message without answering it.
 */
#include "local_board/held_requests.h"

#include "local_board/board_http.h"
#include "local_board/board_pages.h"

namespace nobaru::local_board {

HeldRequests::HeldRequests() {
  // The timer passes this as its data, so the destructor has to remove it before the object goes
  // away.
  sweep_source_ = g_timeout_add_seconds(5, &HeldRequests::OnSweep, this);
}

HeldRequests::~HeldRequests() {
  if (sweep_source_) g_source_remove(sweep_source_);
  for (Held& held : held_) {
    g_signal_handler_disconnect(held.msg, held.finished_handler);
    g_signal_handler_disconnect(held.msg, held.disconnected_handler);
    g_object_unref(held.msg);
  }
  held_.clear();
}

void HeldRequests::Hold(SoupServerMessage* msg) {
  // The reference keeps the message alive while it sits in held_, until Release or Forget drops
  // it.
  g_object_ref(msg);
  soup_server_message_pause(msg);
  const gulong finished =
      g_signal_connect(msg, "finished", G_CALLBACK(&HeldRequests::OnHeldGone), this);
  const gulong disconnected =
      g_signal_connect(msg, "disconnected", G_CALLBACK(&HeldRequests::OnHeldGone), this);
  held_.push_back({msg, g_get_monotonic_time(), finished, disconnected, false, {}});
}

// A page that has begun to arrive and stalls.
void HeldRequests::Stall(SoupServerMessage* msg) {
  SoupMessageBody* body = soup_server_message_get_response_body(msg);
  GBytes* bytes = soup_message_body_flatten(body);
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  const std::string page(data ? data : "", size);
  g_bytes_unref(bytes);
  // The body is emptied and switched to chunked encoding, so it can go out in parts without a
  // length known up front.
  soup_message_body_truncate(body);
  soup_message_headers_set_encoding(soup_server_message_get_response_headers(msg),
                                    SOUP_ENCODING_CHUNKED);
  // For a 1001-byte page, 500 bytes go out now and 501 wait in rest.
  const std::size_t first = page.size() / 2;
  soup_message_body_append(body, SOUP_MEMORY_COPY, page.data(), first);
  Hold(msg);
  held_.back().stalled = true;
  held_.back().rest = page.substr(first);
  soup_server_message_unpause(msg);  // sends what there is, then waits for more
}

void HeldRequests::Release(std::size_t index) {
  // Copied before erase, because erasing invalidates the reference into held_.
  Held held = held_[index];
  held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(index));
  // Disconnected first, so OnHeldGone no longer runs for this message once it is answered.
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

void HeldRequests::ReleaseAll() {
  while (!held_.empty()) Release(0);
}

void HeldRequests::Forget(SoupServerMessage* msg) {
  for (std::size_t i = 0; i < held_.size(); ++i) {
    if (held_[i].msg != msg) continue;
    g_signal_handler_disconnect(msg, held_[i].finished_handler);
    g_signal_handler_disconnect(msg, held_[i].disconnected_handler);
    held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
    g_object_unref(msg);
    return;
  }
}

void HeldRequests::OnHeldGone(SoupServerMessage* msg, gpointer data) {
  static_cast<HeldRequests*>(data)->Forget(msg);
}

gboolean HeldRequests::OnSweep(gpointer data) {
  auto* self = static_cast<HeldRequests*>(data);
  const std::int64_t limit = g_get_monotonic_time() - kHoldLimitSeconds * G_USEC_PER_SEC;
  // After Release the next entry shifts into index i, so i advances only when nothing was removed.
  for (std::size_t i = 0; i < self->held_.size();) {
    // With since in microseconds, an entry counts as expired once it has waited 120 seconds or
    // more.
    if (self->held_[i].since <= limit) {
      self->Release(i);
    } else {
      ++i;
    }
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace nobaru::local_board
