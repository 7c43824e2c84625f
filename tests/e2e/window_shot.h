#pragma once

// What a window shows, saved as a PNG when NOBARU_E2E_SHOTS names a folder: to look at,
// not to test.

#include <gtkmm.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/gtk/nested_wait.h"

namespace nobaru::e2e {

inline void Shot(Gtk::Window& window, const std::string& name) {
  const char* folder = std::getenv("NOBARU_E2E_SHOTS");
  if (!folder) return;
  platform::gtk::WaitUntil([] { return false; }, std::chrono::milliseconds(500));  // the last frame drawn
  const int w = window.get_width(), h = window.get_height();
  GdkPaintable* paintable = gtk_widget_paintable_new(GTK_WIDGET(window.gobj()));
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gdk_paintable_snapshot(paintable, snapshot, w, h);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window.gobj()));
  if (node && renderer) {
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, nullptr);
    gdk_texture_save_to_png(texture, (std::string(folder) + "/" + name + ".png").c_str());
    g_object_unref(texture);
  }
  if (node) gsk_render_node_unref(node);
  g_object_unref(paintable);
}

}  // namespace nobaru::e2e
