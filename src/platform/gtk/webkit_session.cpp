/*
 * Owns one WebKit network session, kept on disk or kept only in memory, and drops its reference
 * with g_object_unref when destroyed.
 */
#include "platform/gtk/webkit_session.h"

#include <webkit/webkit.h>

namespace nobaru::platform::gtk {

namespace {
// The pointer returned is valid only while `text` lives; the constructor uses it within the call.
const char* OrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }
}  // namespace

WebKitSession::WebKitSession(const std::string& data_dir, const std::string& cache_dir)
    : session_(webkit_network_session_new(OrNull(data_dir), OrNull(cache_dir))) {}

WebKitSession::WebKitSession() : session_(webkit_network_session_new_ephemeral()) {}

WebKitSession::~WebKitSession() { g_object_unref(session_); }

}  // namespace nobaru::platform::gtk
