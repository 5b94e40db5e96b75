#pragma once
// Colours, pictures and symbols as GTK draws them: textures made once per picture shown, pictures
// placed by a view's content mode, template pictures and symbols in their tint.
#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "platform/ui/color.h"
#include "platform/ui/image.h"
#include "platform/ui/view.h"

namespace gtk {

GdkRGBA rgba(const ui::Color& color);

// The textures of the pictures a view shows now, each made once while it stays shown.
class Textures {
 public:
  Textures() = default;
  ~Textures();
  Textures(const Textures&) = delete;
  Textures& operator=(const Textures&) = delete;
  // A template picture is drawn in its tint wherever it is not transparent. Not a new reference.
  GdkTexture* textureFor(const std::shared_ptr<ui::Image>& image, const ui::Color& tint,
                         const ui::TraitCollection& traits = {});
  // Forgets the textures of pictures not asked for since the last call.
  void dropUnused();

 private:
  struct Entry {
    std::shared_ptr<ui::Image> image;
    ui::Color tint;
    GdkTexture* texture;
    bool used;
  };
  std::vector<Entry> entries_;
};

// Where a picture of the size is drawn in a view of the size by the content mode.
ui::Rect contentRect(ui::ContentMode mode, ui::Size image, ui::Size bounds);

// The colour a template picture or a symbol is drawn in: its own tint in the view's appearance (a
// dynamic colour such as the label colour is light on a dark appearance), else the view's tint.
ui::Color imageTint(const ui::Image& image, const ui::Color& tint, const ui::TraitCollection& traits);

// Draws the picture into the rectangle: a symbol as the desktop's icon in its tint, a bitmap from its
// texture (in its tint when it is a template).
void drawImage(GtkSnapshot* snapshot, Textures& textures, const std::shared_ptr<ui::Image>& image, const ui::Rect& rect,
               const ui::Color& tint, const ui::TraitCollection& traits = {});

// The desktop's icon for a symbol at the size in pixels (a new reference), or none.
GdkPaintable* symbolPaintable(const ui::Image& symbol, int size);

// The desktop's icon for a symbol drawn in one colour, at the size in pixels (a new reference), or
// none: for where GTK takes a picture but no colours of ours (a menu item's icon).
GdkPixbuf* symbolPixbuf(const ui::Image& symbol, int size, const ui::Color& color);

void appendColor(GtkSnapshot* snapshot, const ui::Color& color, const ui::Rect& rect, double cornerRadius = 0);

}  // namespace gtk
