#pragma once
// Pictures. A bitmap image holds RGBA pixels (8 bits a channel, not premultiplied, top row first)
// decoded with gdk-pixbuf and a scale (pixels per point). A symbol image is a value with no pixels:
// a name from the platform's symbol set, a configuration and a tint, drawn by the presenter from the
// desktop's icons. A picture too large to hold is decoded scaled down, its pixel size checked before
// anything is decoded (a book may hold a 30 000 × 30 000 picture).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/value.h"
#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/geometry.h"

namespace ui {

enum class ImageRenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };

struct SymbolConfiguration {
  enum class Scale { Default, Small, Medium, Large };
  // How the symbol's layers are coloured: by its tint (default, monochrome), in the symbol's own
  // colours (multicolour), or in shades of one colour (hierarchical).
  enum class ColorRendering { Default, Monochrome, Multicolor, Hierarchical };
  double pointSize = 0;  // 0: the size of textStyle, else 17
  FontWeight weight = FontWeight::Regular;
  Scale scale = Scale::Default;
  std::optional<TextStyle> textStyle;
  ColorRendering colorRendering = ColorRendering::Default;
  std::optional<Color> hierarchicalColor;
  static SymbolConfiguration configurationWithTextStyle(TextStyle style) {
    SymbolConfiguration c;
    c.textStyle = style;
    return c;
  }
  static SymbolConfiguration configurationWithHierarchicalColor(const Color& color) {
    SymbolConfiguration c;
    c.colorRendering = ColorRendering::Hierarchical;
    c.hierarchicalColor = color;
    return c;
  }
  static SymbolConfiguration configurationPreferringMulticolor() { return withRendering(ColorRendering::Multicolor); }
  static SymbolConfiguration configurationPreferringMonochrome() { return withRendering(ColorRendering::Monochrome); }
  friend bool operator==(const SymbolConfiguration&, const SymbolConfiguration&) = default;

  static SymbolConfiguration withRendering(ColorRendering rendering) {
    SymbolConfiguration c;
    c.colorRendering = rendering;
    return c;
  }
};

class ImageContext;

class Image {
 public:
  // Above this many pixels a picture is decoded scaled down to fit it.
  static constexpr std::uint64_t kDefaultMaximumPixels = 64'000'000;
  // Above this many pixels a picture is not decoded at all.
  static constexpr std::uint64_t kRefusedPixels = 1'000'000'000;
  // A picture file larger than this is not read.
  static constexpr std::uintmax_t kLargestFile = 256u << 20;

  // None for data that is no picture gdk-pixbuf reads, or too large to decode scaled.
  static std::shared_ptr<Image> imageWithData(const base::Data& data, double scale = 1);
  static std::shared_ptr<Image> imageWithContentsOfFile(const std::filesystem::path& file, double scale = 1);
  // A picture of the main bundle by resource name ("WPJFMResources.bundle/empty"): a PNG, else an SVG
  // (the program's own drawings) rendered at twice its stated size, with the scale 2.
  static std::shared_ptr<Image> imageNamed(const std::string& name);
  // A symbol of the platform's set; none for a name the set does not have.
  static std::shared_ptr<Image> systemImageNamed(const std::string& name, const SymbolConfiguration& configuration = {});
  // The desktop icon that draws the symbol (empty for none).
  static std::string desktopIconNameForSymbol(const std::string& name);
  // Made from RGBA pixels (width × height × 4 bytes).
  static std::shared_ptr<Image> imageWithPixels(int width, int height, double scale, std::vector<std::uint8_t> rgba);

  // Tests lower the decoding limit to exercise it with small pictures (0: the default).
  static void setMaximumPixelsForTesting(std::uint64_t pixels);

  bool isSymbolImage() const { return !symbolName_.empty(); }
  const std::string& symbolName() const { return symbolName_; }
  const SymbolConfiguration& symbolConfiguration() const { return configuration_; }
  std::shared_ptr<Image> imageWithConfiguration(const SymbolConfiguration& configuration) const;

  // Points: pixels divided by the scale (a symbol: its point size square).
  Size size() const;
  double scale() const { return scale_; }
  int pixelWidth() const { return width_; }
  int pixelHeight() const { return height_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // The pixel at (x, y); transparent outside the picture.
  Color colorAtPixel(int x, int y) const;

  ImageRenderingMode renderingMode() const { return renderingMode_; }
  std::shared_ptr<Image> imageWithRenderingMode(ImageRenderingMode mode) const;
  const std::optional<Color>& tintColor() const { return tint_; }
  // Drawn in the colour wherever it is not transparent (a template image).
  std::shared_ptr<Image> imageWithTintColor(const Color& color) const;

  // A new picture of the pixel size with this one stretched into it.
  std::shared_ptr<Image> imageScaledToPixelSize(int width, int height) const;
  std::shared_ptr<Image> horizontallyFlippedImage() const;
  // PNG bytes of the pixels (none for a symbol).
  std::optional<base::Data> PNGRepresentation() const;

  Image() = default;

 private:
  friend class ImageContext;
  std::string symbolName_;
  SymbolConfiguration configuration_;
  int width_ = 0, height_ = 0;
  double scale_ = 1;
  std::vector<std::uint8_t> pixels_;
  ImageRenderingMode renderingMode_ = ImageRenderingMode::Automatic;
  std::optional<Color> tint_;
};

// Draws a new picture: a transparent canvas of a size in points at a scale, filled rectangles and
// other pictures drawn into rectangles, and the result.
class ImageContext {
 public:
  ImageContext(Size size, double scale);
  void fillRect(const Rect& rect, const Color& color);
  // The picture stretched into the rectangle, blended over what is there.
  void drawImage(const Image& image, const Rect& rect);
  std::shared_ptr<Image> image() const;

 private:
  Size size_;
  double scale_;
  int width_, height_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace ui
