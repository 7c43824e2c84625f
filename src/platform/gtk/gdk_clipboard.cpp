#include "platform/gtk/gdk_clipboard.h"

#include <gdk/gdk.h>

#include <memory>
#include <utility>

#include "core/failure.h"
#include "platform/gtk/nested_wait.h"

namespace nobaru::platform::gtk {

namespace {

GdkClipboard* DisplayClipboard() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) throw Failure("no display, so no clipboard");
  return gdk_display_get_clipboard(display);
}

// Outlives an abandoned wait: the read's callback may still come after the deadline.
struct Read {
  NestedWait wait;
  std::string text;
  bool cancelled = false;
  bool abandoned = false;
};

void OnReadText(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<Read>> holder(static_cast<std::shared_ptr<Read>*>(data));
  Read& read = **holder;
  // No text (or an image, or nothing at all) is an empty text, not a failure.
  GError* error = nullptr;
  if (char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, &error)) {
    read.text = text;
    g_free(text);
  }
  if (error) {
    read.cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(error);
  }
  if (!read.abandoned) read.wait.Finish();
}

}  // namespace

GdkClipboardAdapter::GdkClipboardAdapter() = default;

GdkClipboardAdapter::~GdkClipboardAdapter() {
  Cancel();
  if (clear_source_) g_source_remove(clear_source_);
}

// Two claims of the X11 clipboard in a row (emptied, then given the text) leave GDK, in most
// runs, answering no other program's request for it: they wait until their own timeout. So
// an emptying followed by a text is one claim, the text's; an emptying alone is made once
// the handler has ended.
void GdkClipboardAdapter::Clear() {
  DisplayClipboard();  // no display, no clipboard: said now
  clear_pending_ = true;
  if (clear_source_) return;
  clear_source_ = g_idle_add(
      [](gpointer data) -> gboolean {
        auto& self = *static_cast<GdkClipboardAdapter*>(data);
        self.clear_source_ = 0;
        if (std::exchange(self.clear_pending_, false))
          gdk_clipboard_set_content(DisplayClipboard(), nullptr);
        return G_SOURCE_REMOVE;
      },
      this);
}

void GdkClipboardAdapter::SetText(const std::string& text) {
  clear_pending_ = false;
  gdk_clipboard_set_text(DisplayClipboard(), text.c_str());
}

std::string GdkClipboardAdapter::GetText() {
  GdkClipboard* clipboard = DisplayClipboard();
  if (clear_pending_) return "";  // emptied, as far as this program is concerned
  auto read = std::make_shared<Read>();
  GCancellable* cancellable = pending_.Begin();
  gdk_clipboard_read_text_async(clipboard, cancellable, OnReadText,
                                new std::shared_ptr<Read>(read));
  const bool done = read->wait.Run(deadline_);
  if (!done) {
    read->abandoned = true;
    g_cancellable_cancel(cancellable);
  }
  pending_.End(cancellable);
  if (!done) throw Failure("the clipboard did not answer in time");
  if (read->cancelled) throw Failure("the clipboard read was cancelled");
  return read->text;
}

void GdkClipboardAdapter::Cancel() { pending_.CancelAll(); }

}  // namespace nobaru::platform::gtk
