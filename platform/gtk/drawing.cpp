/*
 * Converts model colours and images into GTK drawing. Bitmaps become GdkTextures, cached in a
 * Textures object keyed by image and resolved tint. Symbols are looked up in the desktop's icon
 * theme and drawn in given colours, and contentRect places a picture by content mode. The owner of
 * a Textures calls textureFor for what it draws, then dropUnused, so that textures not asked for
 * since the previous drop are released. symbolPixbuf recolours a symbolic icon into a plain pixbuf
 * for widgets that take no colours.
 */
#include "platform/gtk/drawing.h"

#include <algorithm>
#include <cmath>

namespace gtk {

// Channels pass through as floats without clamping.
GdkRGBA rgba(const ui::Color& color) {
  return {static_cast<float>(color.red), static_cast<float>(color.green), static_cast<float>(color.blue),
          static_cast<float>(color.alpha)};
}

// Each entry holds the one reference taken when its texture was made.
Textures::~Textures() {
  for (auto& entry : entries_) g_object_unref(entry.texture);
}

ui::Color imageTint(const ui::Image& image, const ui::Color& tint, const ui::TraitCollection& traits) {
  // An image's own tint wins over the passed one and is resolved against the traits; without one,
  // the view's tint is returned unchanged.
  return image.tintColor() ? image.tintColor()->resolvedColorWithTraitCollection(traits) : tint;
}

GdkTexture* Textures::textureFor(const std::shared_ptr<ui::Image>& image, const ui::Color& tint,
                                 const ui::TraitCollection& traits) {
  // Only template images depend on the tint. Other images are cached under a default colour, so
  // different tints share one texture.
  bool templated = image->renderingMode() == ui::ImageRenderingMode::AlwaysTemplate;
  ui::Color key = templated ? imageTint(*image, tint, traits) : ui::Color();
  // Linear search by image pointer identity and resolved tint. A hit marks the entry used, so the
  // next dropUnused keeps it.
  for (auto& entry : entries_) {
    if (entry.image == image && entry.tint == key) {
      entry.used = true;
      return entry.texture;
    }
  }
  std::vector<std::uint8_t> pixels = image->pixels();
  if (templated) {
    // Pixels are RGBA bytes: each pixel's colour is replaced by the tint and its alpha scaled by
    // the tint's alpha. For example, alpha 200 with tint alpha 0.5 becomes 100. The i + 3 bound
    // skips a trailing partial pixel.
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
      pixels[i] = static_cast<std::uint8_t>(std::lround(key.red * 255));
      pixels[i + 1] = static_cast<std::uint8_t>(std::lround(key.green * 255));
      pixels[i + 2] = static_cast<std::uint8_t>(std::lround(key.blue * 255));
      pixels[i + 3] = static_cast<std::uint8_t>(std::lround(pixels[i + 3] * key.alpha));
    }
  }
  // g_bytes_new copies the vector's data and the texture keeps its own reference to the bytes, so
  // ours is dropped right after.
  GBytes* bytes = g_bytes_new(pixels.data(), pixels.size());
  GdkTexture* texture = gdk_memory_texture_new(image->pixelWidth(), image->pixelHeight(), GDK_MEMORY_R8G8B8A8, bytes,
                                               static_cast<gsize>(image->pixelWidth()) * 4);
  g_bytes_unref(bytes);
  // A new entry starts as used, so it survives the first dropUnused after it is drawn.
  entries_.push_back({image, key, texture, true});
  return texture;
}

void Textures::dropUnused() {
  // Mark and sweep: used entries are kept and unmarked for the next round; the rest lose their
  // texture reference and are erased.
  std::erase_if(entries_, [](Entry& entry) {
    if (entry.used) {
      entry.used = false;
      return false;
    }
    g_object_unref(entry.texture);
    return true;
  });
}

ui::Rect contentRect(ui::ContentMode mode, ui::Size image, ui::Size bounds) {
  using ui::ContentMode;
  double w = image.width, h = image.height;
  // The fill modes, and a picture with no size, stretch over the whole bounds.
  if (mode == ContentMode::ScaleToFill || mode == ContentMode::Redraw || w <= 0 || h <= 0) {
    return {{0, 0}, bounds};
  }
  if (mode == ContentMode::ScaleAspectFit || mode == ContentMode::ScaleAspectFill) {
    // Example: a 100×50 picture in 200×200 bounds gives sx 2 and sy 4. Fit takes 2, giving 200×100
    // at y 50; fill takes 4, giving 400×200 at x -100.
    double sx = bounds.width / w, sy = bounds.height / h;
    double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
    w *= s, h *= s;
    return ui::Rect::make((bounds.width - w) / 2, (bounds.height - h) / 2, w, h);
  }
  // The remaining modes keep the picture's own size, centred by default; each case below pins one
  // or both edges, and any mode not listed stays centred.
  double x = (bounds.width - w) / 2, y = (bounds.height - h) / 2;
  switch (mode) {
    case ContentMode::Top:
      y = 0;
      break;
    case ContentMode::Bottom:
      y = bounds.height - h;
      break;
    case ContentMode::Left:
      x = 0;
      break;
    case ContentMode::Right:
      x = bounds.width - w;
      break;
    case ContentMode::TopLeft:
      x = 0, y = 0;
      break;
    case ContentMode::TopRight:
      x = bounds.width - w, y = 0;
      break;
    case ContentMode::BottomLeft:
      x = 0, y = bounds.height - h;
      break;
    case ContentMode::BottomRight:
      x = bounds.width - w, y = bounds.height - h;
      break;
    default:
      break;
  }
  return ui::Rect::make(x, y, w, h);
}

GdkPaintable* symbolPaintable(const ui::Image& symbol, int size) {
  // A symbol with no desktop icon name yields none and draws nothing.
  std::string icon = ui::Image::desktopIconNameForSymbol(symbol.symbolName());
  if (icon.empty()) return nullptr;
  GtkIconTheme* theme = gtk_icon_theme_get_for_display(gdk_display_get_default());
  // The size is at least 1 pixel at scale 1. Forcing symbolic lookup lets the paintable be
  // recoloured when drawn.
  return GDK_PAINTABLE(gtk_icon_theme_lookup_icon(theme, icon.c_str(), nullptr, std::max(size, 1), 1, GTK_TEXT_DIR_LTR,
                                                  GTK_ICON_LOOKUP_FORCE_SYMBOLIC));
}

GdkPixbuf* symbolPixbuf(const ui::Image& symbol, int size, const ui::Color& color) {
  GdkPaintable* icon = symbolPaintable(symbol, size);
  if (!icon) return nullptr;
  // The pixbuf is read from the icon's file at the asked size; an icon with no local file path
  // yields none.
  GFile* file = gtk_icon_paintable_get_file(GTK_ICON_PAINTABLE(icon));
  gchar* path = file ? g_file_get_path(file) : nullptr;
  GdkPixbuf* loaded = path ? gdk_pixbuf_new_from_file_at_size(path, size, size, nullptr) : nullptr;
  g_free(path);
  if (file) g_object_unref(file);
  g_object_unref(icon);
  if (!loaded) return nullptr;
  // A symbolic icon is drawn in one colour: its shape is its alpha.
  GdkPixbuf* drawn = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
  g_object_unref(loaded);
  // Components are clamped to 0..1 and rounded, so 0.5 becomes 128.
  auto channel = [](double v) { return static_cast<guchar>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  guchar* pixels = gdk_pixbuf_get_pixels(drawn);
  int stride = gdk_pixbuf_get_rowstride(drawn), width = gdk_pixbuf_get_width(drawn);
  for (int y = 0, height = gdk_pixbuf_get_height(drawn); y < height; ++y) {
    // Rows are walked by rowstride, since padding may follow the width × 4 bytes of each row.
    for (guchar* p = pixels + static_cast<std::size_t>(y) * stride, *end = p + width * 4; p < end; p += 4) {
      p[0] = channel(color.red);
      p[1] = channel(color.green);
      p[2] = channel(color.blue);
      p[3] = static_cast<guchar>(std::lround(p[3] * std::clamp(color.alpha, 0.0, 1.0)));
    }
  }
  return drawn;
}

void drawImage(GtkSnapshot* snapshot, Textures& textures, const std::shared_ptr<ui::Image>& image, const ui::Rect& rect,
               const ui::Color& tint, const ui::TraitCollection& traits) {
  if (!image || rect.isEmpty()) return;
  graphene_rect_t area = GRAPHENE_RECT_INIT(static_cast<float>(rect.minX()), static_cast<float>(rect.minY()),
                                            static_cast<float>(rect.width()), static_cast<float>(rect.height()));
  if (image->isSymbolImage()) {
    // The icon size is the rectangle's shorter side rounded up; for example, 20.3 × 40 asks for 21
    // pixels.
    GdkPaintable* icon = symbolPaintable(*image, static_cast<int>(std::ceil(std::min(rect.width(), rect.height()))));
    if (!icon) return;
    // Symbolic colours in GTK's order: foreground, error, warning, success. The foreground is the
    // image's tint.
    GdkRGBA colors[4] = {rgba(imageTint(*image, tint, traits)), rgba(ui::Color::systemRedColor()),
                         rgba(ui::Color::systemOrangeColor()), rgba(ui::Color::systemGreenColor())};
    gtk_snapshot_save(snapshot);
    // The symbolic snapshot draws from the origin, so the snapshot is moved to the rectangle and
    // restored after.
    gtk_snapshot_translate(snapshot, &area.origin);
    gtk_symbolic_paintable_snapshot_symbolic(GTK_SYMBOLIC_PAINTABLE(icon), snapshot, area.size.width, area.size.height,
                                             colors, 4);
    gtk_snapshot_restore(snapshot);
    g_object_unref(icon);
    return;
  }
  // A bitmap without pixels draws nothing and never enters the cache.
  if (image->pixelWidth() <= 0 || image->pixelHeight() <= 0) return;
  gtk_snapshot_append_texture(snapshot, textures.textureFor(image, tint, traits), &area);
}

void appendColor(GtkSnapshot* snapshot, const ui::Color& color, const ui::Rect& rect, double cornerRadius) {
  // Nothing is drawn for an empty rectangle or a fully transparent colour.
  if (rect.isEmpty() || color.alpha <= 0) return;
  graphene_rect_t area = GRAPHENE_RECT_INIT(static_cast<float>(rect.minX()), static_cast<float>(rect.minY()),
                                            static_cast<float>(rect.width()), static_cast<float>(rect.height()));
  GdkRGBA fill = rgba(color);
  if (cornerRadius <= 0) {
    gtk_snapshot_append_color(snapshot, &fill, &area);
    return;
  }
  // A positive radius clips the fill to a rectangle with four equal rounded corners; the clip is
  // popped right after.
  GskRoundedRect rounded;
  gsk_rounded_rect_init_from_rect(&rounded, &area, static_cast<float>(cornerRadius));
  gtk_snapshot_push_rounded_clip(snapshot, &rounded);
  gtk_snapshot_append_color(snapshot, &fill, &area);
  gtk_snapshot_pop(snapshot);
}

}  // namespace gtk
