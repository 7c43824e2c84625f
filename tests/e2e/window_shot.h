#pragma once

// What a window shows, saved as a PNG when NOBARU_E2E_SHOTS names a folder: to look at,
// not to test.

#include <gtkmm.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/gtk/nested_wait.h"

namespace nobaru::e2e {

// `native` is a window or a popover (a menu): anything drawn on a surface of its own.
inline void ShotOf(GtkWidget* native, const std::string& name) {
  const char* folder = std::getenv("NOBARU_E2E_SHOTS");
  if (!folder) return;
  platform::gtk::WaitUntil([] { return false; }, std::chrono::milliseconds(500));  // the last frame drawn
  const int w = gtk_widget_get_width(native), h = gtk_widget_get_height(native);
  GdkPaintable* paintable = gtk_widget_paintable_new(native);
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gdk_paintable_snapshot(paintable, snapshot, w, h);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(native));
  if (node && renderer) {
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, nullptr);
    gdk_texture_save_to_png(texture, (std::string(folder) + "/" + name + ".png").c_str());
    g_object_unref(texture);
  }
  if (node) gsk_render_node_unref(node);
  g_object_unref(paintable);
}

inline void Shot(Gtk::Window& window, const std::string& name) {
  ShotOf(GTK_WIDGET(window.gobj()), name);
}

// The menu (or other popover) open under `widget`, if one is.
inline void ShotOfPopover(Gtk::Widget& widget, const std::string& name) {
  for (GtkWidget* c = gtk_widget_get_first_child(GTK_WIDGET(widget.gobj())); c;
       c = gtk_widget_get_next_sibling(c))
    if (GTK_IS_POPOVER(c) && gtk_widget_get_visible(c)) return ShotOf(c, name);
}

}  // namespace nobaru::e2e
