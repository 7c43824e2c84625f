// The floor of the window benchmark: a bare gtkmm window of the main window's size with two
// web views where its panes are, loading the two pages the client opens at start. Exits
// when both have finished, or with --hold stays until it is ended (for memory readings).
// With NOBARU_TRACE set it writes the same trace lines as the client.
// With --file PATH, each SIGHUP takes WB1 from its web page to that local file and, after a
// reader's look, back ("file-click" .. "file-shown" .. "file-round-done"): what WebKit alone
// needs to show a local page after a web page, the floor of the client's list and form.
#include <glib-unix.h>
#include <gtkmm.h>
#include <webkit/webkit.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "core/trace.h"
#include "main_window/form_main_layout.h"
#include "platform/gtk/loop_watch.h"
#include "platform/gtk/twips.h"

namespace {

using nobaru::main_window::TwipRect;
using nobaru::platform::gtk::TwipsToPixels;

// The main window's client area, in twips.
constexpr int kClientWidth = 14745;
constexpr int kClientHeight = 10680;

int Px(int twips) { return static_cast<int>(TwipsToPixels(twips) + 0.5); }

struct View {
  const char* name;
  WebKitWebView* web = nullptr;
  bool committed = false;
  bool finished = false;
};

View views[2] = {{"WB1"}, {"WB2"}};
bool hold = false;
Glib::RefPtr<Gtk::Application> app;

// The web page -> local file step, run in WB1.
enum class FileStep { Idle, ToFile, Look, ToWeb };
FileStep file_step = FileStep::Idle;
std::string file_uri, web_uri;
// The client's pause for a reader to look at a page before the next click.
constexpr unsigned kLookMs = 300;

gboolean BackToWeb(gpointer) {
  file_step = FileStep::ToWeb;
  nobaru::trace::Phase("file-back");
  nobaru::trace::Mark("web-click");
  webkit_web_view_load_uri(views[0].web, web_uri.c_str());
  return G_SOURCE_REMOVE;
}

// One finished page in WB1 after its first: the next turn of a file step.
void FileStepFinished(std::string_view uri) {
  const bool local = uri.starts_with("file:");
  if (file_step == FileStep::ToFile && local) {
    file_step = FileStep::Look;
    nobaru::trace::Mark("file-shown");
    nobaru::trace::Phase("file-look");
    g_timeout_add(kLookMs, &BackToWeb, nullptr);
  } else if (file_step == FileStep::ToWeb && !local) {
    file_step = FileStep::Idle;
    nobaru::trace::Mark("file-round-done");
    nobaru::trace::Phase("idle");
  }
}

gboolean ToFile(gpointer) {
  if (file_uri.empty() || !views[0].finished || file_step != FileStep::Idle) {
    nobaru::trace::Mark("file-refused");
    return G_SOURCE_CONTINUE;
  }
  file_step = FileStep::ToFile;
  nobaru::trace::Phase("file");
  nobaru::trace::Mark("file-click", file_uri);
  webkit_web_view_load_uri(views[0].web, file_uri.c_str());
  return G_SOURCE_CONTINUE;
}

void LoadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer data) {
  auto& view = *static_cast<View*>(data);
  const char* uri = webkit_web_view_get_uri(web);
  const std::string where = std::string(view.name) + " " + (uri ? uri : "");
  if (event == WEBKIT_LOAD_STARTED) {
    view.committed = false;
    nobaru::trace::Mark("nav-start", where);
  } else if (event == WEBKIT_LOAD_COMMITTED) {
    view.committed = true;
  } else if (event == WEBKIT_LOAD_FINISHED && view.committed) {
    nobaru::trace::Mark("finished", where);
    if (std::exchange(view.finished, true)) {
      if (&view == &views[0]) FileStepFinished(uri ? uri : "");
    } else if (views[0].finished && views[1].finished && !hold) {
      app->quit();
    }
  }
}

// The benchmark marks the span of its board wait: each signal starts a phase.
gboolean NextPhase(gpointer) {
  nobaru::trace::Phase("wait");
  return G_SOURCE_CONTINUE;
}

gboolean Quit(gpointer) {
  app->quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char* argv[]) {
  nobaru::platform::gtk::StartTraceLoopWatch();
  int first = 1;
  for (; first < argc; ++first) {
    const std::string arg = argv[first];
    if (arg == "--hold") {
      hold = true;
    } else if (arg == "--file" && first + 1 < argc) {
      gchar* uri = g_filename_to_uri(argv[++first], nullptr, nullptr);
      if (!uri) {
        std::fprintf(stderr, "bare_window: %s is no absolute path\n", argv[first]);
        return 2;
      }
      file_uri = uri;
      g_free(uri);
    } else {
      break;
    }
  }
  if (argc - first != 2) {
    std::fprintf(stderr, "usage: bare_window [--hold] [--file ABSOLUTE_PATH] URL1 URL2\n");
    return 2;
  }
  const std::string urls[2] = {argv[first], argv[first + 1]};
  web_uri = urls[0];
  app = Gtk::Application::create("jp.nobaru.barewindow", Gio::Application::Flags::NON_UNIQUE);
  g_unix_signal_add(SIGTERM, &Quit, nullptr);
  g_unix_signal_add(SIGUSR2, &NextPhase, nullptr);
  // Not SIGUSR1: WebKit's script engine takes it for its collector.
  g_unix_signal_add(SIGHUP, &ToFile, nullptr);
  Gtk::Window* window = nullptr;
  Gtk::Fixed* fixed = nullptr;
  app->signal_activate().connect([&] {
    window = new Gtk::Window;
    window->set_default_size(Px(kClientWidth), Px(kClientHeight));
    fixed = Gtk::make_managed<Gtk::Fixed>();
    window->set_child(*fixed);
    const TwipRect rects[2] = {nobaru::main_window::kWB1Rect, nobaru::main_window::kWB2Rect};
    for (int i = 0; i < 2; ++i) {
      views[i].web = WEBKIT_WEB_VIEW(webkit_web_view_new());
      Gtk::Widget* widget = Glib::wrap(GTK_WIDGET(views[i].web));
      widget->set_size_request(Px(rects[i].width), Px(rects[i].height));
      fixed->put(*widget, TwipsToPixels(rects[i].left), TwipsToPixels(rects[i].top));
      g_signal_connect(views[i].web, "load-changed", G_CALLBACK(LoadChanged), &views[i]);
      webkit_web_view_load_uri(views[i].web, urls[i].c_str());
    }
    app->add_window(*window);
    window->present();
  });
  const int status = app->run(1, argv);
  delete window;
  return status;
}
