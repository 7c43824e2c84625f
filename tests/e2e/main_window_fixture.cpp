/*
 * Provides the shared fixture and helpers for the main window's end-to-end tests. One board
 * process serves a whole suite, and each test gets a fresh temporary folder and its own window.
 * SetUp resets the board's controls, derives the endpoints, calls BeforeWindow and then
 * OpenWindow. OpenWindow records every completed navigation of each pane into wb1_loads_ and
 * wb2_loads_, which Shown reads to decide that a page has settled. TearDown destroys the window
 * before it removes the folder.
 */
#include "main_window_fixture.h"

#include <glib.h>
#include <webkit/webkit.h>

#include <cstdlib>
#include <filesystem>

#include "platform/event_gate.h"
#include "platform/gtk/nested_wait.h"

namespace nobaru::e2e {

using nobaru::testing::BoardProcess;
using platform::gtk::WaitUntil;

// Static, so all tests of a suite share one board; SetUp resets its status, markup and list extras
// so that one test's settings do not reach the next.
std::unique_ptr<BoardProcess> MainWindowFixture::board_;

std::string FileUri(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string result = uri;
  g_free(uri);
  return result;
}

// Runs a script in a pane; its value as text ("error: …" when it threw).
std::string Evaluate(platform::gtk::WebKitPane& pane, const std::string& script) {
  struct Result {
    bool done = false;
    std::string value;
  };
  auto* result = new Result;  // outlives a timed-out wait: the answer may still come
  webkit_web_view_evaluate_javascript(
      WEBKIT_WEB_VIEW(pane.Widget().gobj()), script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* object, GAsyncResult* res, gpointer data) {
        auto* r = static_cast<Result*>(data);
        GError* error = nullptr;
        if (JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), res, &error)) {
          gchar* text = jsc_value_to_string(value);
          r->value = text;
          g_free(text);
          g_object_unref(value);
        } else {
          r->value = std::string("error: ") + (error ? error->message : "");
          g_clear_error(&error);
        }
        // Set only after value is filled in, so the wait below reads value only once the answer is
        // complete.
        r->done = true;
      },
      result);
  if (!WaitUntil([&] { return result->done; }, kLoad)) return "error: no answer";
  std::string value = result->value;
  delete result;
  return value;
}

void SavePicture(Gtk::Window& window, const std::string& name) {
  const char* folder = std::getenv("NOBARU_E2E_PICTURES");
  if (!folder || !*folder) return;
  // A window just shown may not have its size yet, nor drawn its first frame.
  WaitUntil([&] { return false; }, std::chrono::milliseconds(300));
  WaitUntil([&] { return window.get_width() > 0; }, std::chrono::seconds(5));
  const int width = window.get_width(), height = window.get_height();
  auto paintable = Gtk::WidgetPaintable::create(window);
  auto snapshot = Gtk::Snapshot::create();
  paintable->snapshot(snapshot, width, height);
  GskRenderNode* node = gtk_snapshot_to_node(snapshot->gobj());
  GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window.gobj()));
  if (!node || !renderer) return;
  const graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width),
                                                  static_cast<float>(height));
  GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &area);
  gdk_texture_save_to_png(texture, (std::string(folder) + "/" + name + ".png").c_str());
  g_object_unref(texture);
  gsk_render_node_unref(node);
}

void MainWindowFixture::SetUpTestSuite() { board_ = std::make_unique<BoardProcess>(); }

void MainWindowFixture::TearDownTestSuite() { board_.reset(); }

void MainWindowFixture::SetUp() {
  // g_dir_make_tmp replaces the trailing XXXXXX with a unique name; the added slash lets callers
  // write dir_ + "file".
  gchar* dir = g_dir_make_tmp((folder_prefix_ + "XXXXXX").c_str(), nullptr);
  ASSERT_NE(dir, nullptr);
  dir_ = std::string(dir) + "/";
  g_free(dir);
  board_->Control("/control/status?code=ok");
  board_->Control("/control/markup?style=board");
  board_->Control("/control/list-extra?html=");
  endpoints_ = BoardEndpoints(*board_);
  BeforeWindow();
  OpenWindow();
}

void MainWindowFixture::OpenWindow() {
  // Destroys any earlier window first, so a test can call OpenWindow again to start the program
  // afresh on the same folder.
  view_.reset();
  wb1_loads_.clear();
  wb2_loads_.clear();
  view_ = std::make_unique<main_window::FormMainView>(
      endpoints_, main_window::FolderChoice{dir_, "", "", ""}, services_);
  view_->wb1().NavigateComplete2.connect(
      [this](const std::string& url) { wb1_loads_.push_back(url); });
  view_->wb2().NavigateComplete2.connect(
      [this](const std::string& url) { wb2_loads_.push_back(url); });
  view_->present();
  ASSERT_TRUE(WaitUntil(
      [&] { return Shown(view_->wb1(), wb1_loads_, endpoints_.HelpSiteBaseUrl + "index.htm"); },
      kLoad));
}

void MainWindowFixture::TearDown() {
  view_.reset();
  board_->Control("/control/status?code=ok");
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

bool MainWindowFixture::Shown(platform::gtk::WebKitPane& pane,
                              const std::vector<std::string>& loads, const std::string& url) {
  // The last completed load must be url, not just an earlier one, the pane must still report it,
  // and no further load may be running; an empty list means nothing has finished yet.
  return !loads.empty() && loads.back() == url && pane.LocationURL() == url &&
         !webkit_web_view_is_loading(WEBKIT_WEB_VIEW(pane.Widget().gobj()));
}

void MainWindowFixture::Click(const std::string& name) {
  // Emits clicked directly, so the handler runs regardless of focus, pointer position or keyboard.
  g_signal_emit_by_name(view_->button(name).gobj(), "clicked");
}

std::string MainWindowFixture::Text(const std::string& name) {
  return view_->entry(name).get_text();
}

}  // namespace nobaru::e2e
