/*
 * Draws the window's current content into a render node through a widget paintable. The window's
 * own renderer turns that node into a texture, which is saved as a PNG.
 */
#include "platform/gtk/window_snapshot.h"

namespace gtk {

bool writeWindowPng(GtkWidget* window, const std::string& path) {
  int width = gtk_widget_get_width(window), height = gtk_widget_get_height(window);
  GtkNative* native = gtk_widget_get_native(window);
  GskRenderer* renderer = native ? gtk_native_get_renderer(native) : nullptr;
  // An unmapped or zero-sized window, or one without a renderer, has nothing to render, so no file
  // is written.
  if (!renderer || width <= 0 || height <= 0 || !gtk_widget_get_mapped(window)) return false;
  GdkPaintable* paintable = gtk_widget_paintable_new(window);
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), width, height);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  g_object_unref(paintable);
  // An empty snapshot can give no node; the paintable is already released by then.
  if (!node) return false;
  graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
  GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &area);
  gsk_render_node_unref(node);
  // Success needs both a rendered texture and a successful save.
  bool written = texture && gdk_texture_save_to_png(texture, path.c_str());
  if (texture) g_object_unref(texture);
  return written;
}

}  // namespace gtk
