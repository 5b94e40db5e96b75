/*
 * On an X11 display with no compositor, popovers drop the theme's shadow and have their window cut
 * to the pixels they draw. The first call loads display-wide CSS once. Each popover then connects
 * an after-paint handler to its surface's frame clock on map and removes it on unmap. That handler
 * builds a key from the surface size, popup position, pointed-at origin, offset and arrow. Only
 * when the key differs from the one stored on the popover does it render the popover offscreen and
 * pass its opaque pixel runs to setX11WindowShape.
 */
#include "platform/gtk/popover_shape.h"

#include <cstdint>
#include <vector>

#include "platform/gtk/mirror.h"
#include "platform/gtk/x11.h"

namespace gtk {

namespace {

// Object-data key under which a popover keeps the key string of its last shaping; it is cleared on
// map, so the first frame after each showing always shapes again.
constexpr const char* kShapedKey = "tomelet-shaped-as";

void dropShadows(GdkDisplay* display) {
  // The provider is added once per process, for the display of the first popover that gets here;
  // every later call returns at once, whatever its display.
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  GtkCssProvider* css = gtk_css_provider_new();
  // A thin line in the shadow's place keeps a light popover apart from a light page.
  gtk_css_provider_load_from_data(css,
                                  "popover > contents, popover > arrow { box-shadow: none; }"
                                  " popover > contents { border: 1px solid mix(@popover_bg_color, @popover_fg_color, 0.3); }"
                                  " popover > arrow { border: 1px solid mix(@popover_bg_color, @popover_fg_color, 0.3); }",
                                  -1);
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// The pixels the popover draws at least half covered, as runs in rows, in its surface's pixels.
std::vector<ShapeRect> drawnArea(GtkWidget* popover, int width, int height) {
  std::vector<ShapeRect> area;
  GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(popover));
  // With no renderer, no render node or no texture, the returned list is empty.
  if (!renderer) return area;
  GdkPaintable* paintable = gtk_widget_paintable_new(popover);
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), width, height);
  g_object_unref(paintable);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  if (!node) return area;
  // The popover's snapshot is rendered at the surface's size into a texture, whose pixels are then
  // read back row by row.
  graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
  GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
  gsk_render_node_unref(node);
  if (!texture) return area;
  int w = gdk_texture_get_width(texture), h = gdk_texture_get_height(texture);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
  gdk_texture_download(texture, pixels.data(), static_cast<std::size_t>(w) * 4);  // cairo's ARGB32: alpha is byte 3
  g_object_unref(texture);
  double tx = 0, ty = 0;  // the widget's origin in its surface
  gtk_native_get_surface_transform(GTK_NATIVE(popover), &tx, &ty);
  // The widget's offset within its surface is truncated to whole pixels and added to every run, so
  // the runs are in the surface's coordinates.
  int ox = static_cast<int>(tx), oy = static_cast<int>(ty);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * w * 4;
    // Each row is scanned as alternating gaps and runs: alpha below 128 is skipped, alpha of 128
    // or more extends a run. A row whose alphas are 0, 200, 255, 10 gives one run starting at x 1
    // and 2 wide, pushed as {1+ox, y+oy, 2, 1}.
    for (int x = 0; x < w;) {
      while (x < w && row[x * 4 + 3] < 128) ++x;
      int start = x;
      while (x < w && row[x * 4 + 3] >= 128) ++x;
      if (x > start) area.push_back({start + ox, y + oy, x - start, 1});
    }
  }
  return area;
}

// After each frame: shaped again when the popover's size or place changed since the last shaping.
void afterPaint(GdkFrameClock*, gpointer data) {
  GtkWidget* popover = GTK_WIDGET(data);
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(popover));
  // Nothing is shaped while the popover has no surface or is not mapped.
  if (!surface || !gtk_widget_get_mapped(popover)) return;
  int width = gdk_surface_get_width(surface), height = gdk_surface_get_height(surface);
  GdkRectangle pointing{};
  gtk_popover_get_pointing_to(GTK_POPOVER(popover), &pointing);
  int dx = 0, dy = 0;
  gtk_popover_get_offset(GTK_POPOVER(popover), &dx, &dy);
  // The key holds every input the shape depends on here: surface size, popup position, the
  // pointed-at rectangle's origin, the offset and whether there is an arrow. A change in any one
  // of them shapes the window again.
  gchar* key = g_strdup_printf("%dx%d %d,%d %d,%d %d,%d %d", width, height, gdk_popup_get_position_x(GDK_POPUP(surface)),
                               gdk_popup_get_position_y(GDK_POPUP(surface)), pointing.x, pointing.y, dx, dy,
                               gtk_popover_get_has_arrow(GTK_POPOVER(popover)));
  const char* last = static_cast<const char*>(g_object_get_data(G_OBJECT(popover), kShapedKey));
  // Unchanged since the last shaping: the offscreen render is skipped for this frame.
  if (last && g_str_equal(last, key)) {
    g_free(key);
    return;
  }
  // The popover takes ownership of the new key; the key it held before is freed with g_free.
  g_object_set_data_full(G_OBJECT(popover), kShapedKey, key, g_free);
  setX11WindowShape(surface, drawnArea(popover, width, height));
}

}  // namespace

void keepPopoverOpaqueWithoutCompositor(GtkWidget* popover) {
  GdkDisplay* display = gtk_widget_get_display(popover);
  // With a compositor, or on a display that is not X11, the popover keeps its normal looks and
  // gets no handlers.
  if (!isX11Display(display) || gdk_display_is_composited(display)) return;
  dropShadows(display);
  // On each map the stored key is cleared and afterPaint is connected to the surface's frame
  // clock; connecting with the popover as object ends the connection when the popover is
  // finalized.
  g_signal_connect(popover, "map", asCallback(+[](GtkWidget* popover, gpointer) {
                     GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(popover));
                     GdkFrameClock* clock = surface ? gdk_surface_get_frame_clock(surface) : nullptr;
                     if (!clock) return;
                     g_object_set_data(G_OBJECT(popover), kShapedKey, nullptr);
                     g_signal_connect_object(clock, "after-paint", G_CALLBACK(afterPaint), popover, GConnectFlags(0));
                   }),
                   nullptr);
  // On unmap the handler is taken off that clock, so an unmapped popover is never shaped; the next
  // map connects it again.
  g_signal_connect(popover, "unmap", asCallback(+[](GtkWidget* popover, gpointer) {
                     GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(popover));
                     GdkFrameClock* clock = surface ? gdk_surface_get_frame_clock(surface) : nullptr;
                     if (clock) g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(afterPaint), popover);
                   }),
                   nullptr);
}

}  // namespace gtk
