/*
 * Builds and transforms Image values: bitmaps decoded from bytes, files or bundle resources
 * through the decoding functions, and symbol images that hold only a name from a fixed table, a
 * configuration and a rendering mode. Each transform (configuration, rendering mode, tint,
 * scaling, flipping) returns a new shared image and leaves the receiver unchanged. Pixel work goes
 * through gdk-pixbuf: the RGBA buffer is wrapped without copying, and results are read back row by
 * row. ImageContext keeps its own RGBA canvas, blends rectangles and images into it, and hands out
 * a copy as an Image.
 */
#include "platform/ui/image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

#include "platform/base/bundle.h"
#include "platform/base/file_helpers.h"
#include "platform/ui/accessibility.h"
#include "platform/ui/image_decoding.h"

namespace ui {

namespace {

// Process-wide decoding limit, where 0 means the default, so setMaximumPixelsForTesting(0)
// restores it. Being atomic, it can be set and read from different threads without a data race.
std::atomic<std::uint64_t> gMaximumPixels{0};

std::uint64_t maximumPixels() {
  auto m = gMaximumPixels.load();
  return m ? m : Image::kDefaultMaximumPixels;
}

// The platform's symbols the program uses, with the desktop icon that draws each.
const std::map<std::string, std::string>& symbolTable() {
  // A local static, initialised once on first call as C++ guarantees. A name's presence here is
  // what makes it a symbol image. Several symbols share one desktop icon: bookmark.circle,
  // bookmark.fill and bookmark.square.fill all map to user-bookmarks-symbolic.
  static const std::map<std::string, std::string> table = {
      {"arrow.clockwise", "view-refresh-symbolic"},
      {"arrow.up.arrow.down", "view-sort-ascending-symbolic"},
      {"arrowshape.turn.up.left", "mail-reply-sender-symbolic"},
      {"backward.fill", "media-seek-backward-symbolic"},
      {"book", "accessories-dictionary-symbolic"},
      {"bookmark", "bookmark-new-symbolic"},
      {"bookmark.circle", "user-bookmarks-symbolic"},
      {"bookmark.fill", "user-bookmarks-symbolic"},
      {"bookmark.square.fill", "user-bookmarks-symbolic"},
      {"bubble.middle.bottom", "chat-message-new-symbolic"},
      {"camera", "camera-photo-symbolic"},
      {"bubble.middle.bottom.fill", "chat-message-new-symbolic"},
      {"checkmark", "object-select-symbolic"},
      {"chevron.backward", "go-previous-symbolic"},
      {"chevron.down", "pan-down-symbolic"},
      {"chevron.forward", "go-next-symbolic"},
      {"chevron.right", "pan-end-symbolic"},
      {"chevron.up", "pan-up-symbolic"},
      {"circle", "radio-symbolic"},
      {"circle.circle.fill", "radio-checked-symbolic"},
      {"circle.fill", "media-record-symbolic"},  // a whole disc: told apart from the ringed one
      {"doc.on.doc", "edit-copy-symbolic"},
      {"doc.text.magnifyingglass", "document-print-preview-symbolic"},  // a page under a lens: told apart from find
      {"folder", "folder-symbolic"},
      {"forward.fill", "media-seek-forward-symbolic"},
      {"ellipsis.circle", "view-more-horizontal-symbolic"},
      {"ellipsis.circle.fill", "view-more-horizontal-symbolic"},
      {"list.bullet.indent", "view-list-bullet-symbolic"},
      {"info.circle", "dialog-information-symbolic"},
      {"magnifyingglass", "system-search-symbolic"},
      {"paintpalette", "applications-graphics-symbolic"},
      {"pause.fill", "media-playback-pause-symbolic"},
      {"pencil.line", "document-edit-symbolic"},
      {"play.fill", "media-playback-start-symbolic"},
      {"plus", "list-add-symbolic"},
      {"sidebar.left", "sidebar-show-symbolic"},
      {"square.and.pencil", "document-edit-symbolic"},
      {"square.and.arrow.up", "emblem-shared-symbolic"},
      {"square.and.arrow.up.circle.fill", "emblem-shared-symbolic"},
      {"sun.max", "display-brightness-symbolic"},
      {"sun.min", "display-brightness-symbolic"},
      {"text.badge.minus", "zoom-out-symbolic"},
      {"text.badge.plus", "zoom-in-symbolic"},
      {"text.magnifyingglass", "edit-find-symbolic"},
      {"textformat.size", "format-text-rich-symbolic"},
      {"textformat.size.larger", "zoom-in-symbolic"},
      {"textformat.size.smaller", "zoom-out-symbolic"},
      {"trash", "user-trash-symbolic"},
      {"underline", "format-text-underline-symbolic"},
      {"xmark", "window-close-symbolic"},
      {"xmark.circle.fill", "window-close-symbolic"},
  };
  return table;
}

// A pixbuf over the image's pixels (no copy); the image must outlive it.
GdkPixbuf* wrap(const Image& image) {
  // A rowstride of width × 4, with alpha and 8 bits a channel, matches the image's packed buffer.
  // The null destroy function means the pixbuf never frees the vector's memory. A symbol image has
  // width and height 0, so callers check isSymbolImage first.
  return gdk_pixbuf_new_from_data(image.pixels().data(), GDK_COLORSPACE_RGB, TRUE, 8, image.pixelWidth(),
                                  image.pixelHeight(), image.pixelWidth() * 4, nullptr, nullptr);
}

// Copies a pixbuf with four 8-bit channels into a packed buffer. Each row is read at the pixbuf's
// rowstride, which may be larger than w × 4.
std::shared_ptr<Image> fromPixbuf(GdkPixbuf* pixbuf, double scale) {
  int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
  const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
  // Only w × 4 bytes of each row are copied. With w = 3 and a stride of 16, the last 4 padding
  // bytes of every row are dropped.
  for (int y = 0; y < h; ++y) std::copy_n(src + static_cast<std::size_t>(y) * stride, w * 4, rgba.data() + y * w * 4);
  return Image::imageWithPixels(w, h, scale, std::move(rgba));
}

}  // namespace

// Null when decoding fails or the picture exceeds kRefusedPixels. A picture between
// maximumPixels() and that bound comes back shrunk, so pixelWidth can be smaller than the file's
// stated width while the scale stays the caller's.
std::shared_ptr<Image> Image::imageWithData(const base::Data& data, double scale) {
  auto decoded = decoding::decodePicture(data, maximumPixels(), kRefusedPixels);
  if (!decoded) return nullptr;
  return imageWithPixels(decoded->width, decoded->height, scale, std::move(decoded->rgba));
}

// The kLargestFile cap is passed to readWholeFile. An empty result from it yields null without
// decoding.
std::shared_ptr<Image> Image::imageWithContentsOfFile(const std::filesystem::path& file, double scale) {
  auto data = base::files::readWholeFile(file, kLargestFile);
  return data ? imageWithData(*data, scale) : nullptr;
}

// A PNG resource takes precedence over an SVG of the same name and loads at scale 1.
std::shared_ptr<Image> Image::imageNamed(const std::string& name) {
  if (auto path = base::Bundle::mainBundle().pathForResource(name, "png")) return imageWithContentsOfFile(*path);
  auto path = base::Bundle::mainBundle().pathForResource(name, "svg");
  if (!path) return nullptr;
  // Drawn at twice the size, so that a dense screen gets sharp edges.
  constexpr int kScale = 2;
  int width = 0, height = 0;
  // The SVG's stated size is read first so the render target is exactly double it. A 24 × 24
  // drawing renders to 48 × 48 pixels and reports a size() of 24 × 24 points.
  if (!gdk_pixbuf_get_file_info(path->c_str(), &width, &height) || width <= 0 || height <= 0) return nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_size(path->c_str(), width * kScale, height * kScale, nullptr);
  if (!pixbuf) return nullptr;
  std::shared_ptr<Image> image;
  // A pixbuf without four channels and alpha gives null, because fromPixbuf copies exactly 4 bytes
  // a pixel. The pixbuf is released on both paths.
  if (gdk_pixbuf_get_n_channels(pixbuf) == 4 && gdk_pixbuf_get_has_alpha(pixbuf)) image = fromPixbuf(pixbuf, kScale);
  g_object_unref(pixbuf);
  return image;
}

// No pixels are stored, so width and height stay 0. The non-empty symbolName_ is what
// isSymbolImage tests. Symbol images start in template mode.
std::shared_ptr<Image> Image::systemImageNamed(const std::string& name, const SymbolConfiguration& configuration) {
  if (!symbolTable().count(name)) return nullptr;
  auto image = std::make_shared<Image>();
  image->symbolName_ = name;
  image->configuration_ = configuration;
  image->renderingMode_ = ImageRenderingMode::AlwaysTemplate;
  return image;
}

// Empty for a name not in the table. systemImageNamed refuses exactly the same names.
std::string Image::desktopIconNameForSymbol(const std::string& name) {
  auto it = symbolTable().find(name);
  return it == symbolTable().end() ? "" : it->second;
}

// Spoken words for controls drawn only by a symbol. A symbol without an entry, such as camera,
// gets an empty string. Two symbols can share words: ellipsis.circle and square.and.arrow.up both
// read More.
std::string accessibilityLabelForSymbol(const std::string& symbolName) {
  // The words of the program's buttons and segments drawn by these symbols alone.
  static const std::map<std::string, std::string> labels = {
      {"arrow.clockwise", "Refresh"},
      {"arrow.up.arrow.down", "Sort"},
      {"book", "Bookmarks"},
      {"bookmark", "Bookmark"},
      {"chevron.backward", "Back"},
      {"chevron.down", "Next Page"},
      {"chevron.forward", "Forward"},
      {"chevron.up", "Previous Page"},
      {"doc.text.magnifyingglass", "Search Whole Document"},
      {"ellipsis.circle", "More"},
      {"folder", "Organize"},
      {"list.bullet.indent", "Contents"},
      {"magnifyingglass", "Search"},
      {"plus", "Add"},
      {"sidebar.left", "Library"},
      {"square.and.arrow.up", "More"},
      {"square.and.pencil", "Compose"},
      {"text.magnifyingglass", "Find in Page"},
      {"textformat.size", "Reading Options"},
      {"trash", "Delete"},
      {"xmark", "Close"},
      {"xmark.circle.fill", "Close"},
  };
  auto it = labels.find(symbolName);
  return it == labels.end() ? "" : it->second;
}

// Bitmaps are validated here: non-positive sides, or a buffer that is not exactly width × height ×
// 4 bytes, give null (2 × 3 needs 24 bytes). A non-positive scale becomes 1, so size() never
// divides by zero or flips sign.
std::shared_ptr<Image> Image::imageWithPixels(int width, int height, double scale, std::vector<std::uint8_t> rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return nullptr;
  auto image = std::make_shared<Image>();
  image->width_ = width;
  image->height_ = height;
  image->scale_ = scale > 0 ? scale : 1;
  image->pixels_ = std::move(rgba);
  return image;
}

void Image::setMaximumPixelsForTesting(std::uint64_t pixels) { gMaximumPixels = pixels; }

// Copies every field, pixels included, and replaces only the configuration. On a bitmap the new
// configuration is stored but does not affect size().
std::shared_ptr<Image> Image::imageWithConfiguration(const SymbolConfiguration& configuration) const {
  auto image = std::make_shared<Image>(*this);
  image->configuration_ = configuration;
  return image;
}

Size Image::size() const {
  if (isSymbolImage()) {
    // The size of the text the symbol stands in: the preferred size of its text style (which follows the
    // content size category, fixed in tests), else the body size.
    double side = configuration_.pointSize > 0 ? configuration_.pointSize
                  : configuration_.textStyle   ? Font::preferredFontForTextStyle(*configuration_.textStyle)->pointSize()
                                               : 17;
    // With pointSize 0 and no text style the symbol is 17 × 17. An explicit pointSize overrides
    // any text style.
    return {side, side};
  }
  // A 200 × 100 pixel bitmap at scale 2 is 100 × 50 points.
  return {width_ / scale_, height_ / scale_};
}

Color Image::colorAtPixel(int x, int y) const {
  // Bounds are checked first, so a symbol image, whose sides are 0, always answers clear.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clearColor();
  const std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
  // Each channel maps from 0–255 to 0–1, unpremultiplied, so 128 becomes about 0.502.
  return Color(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0);
}

std::shared_ptr<Image> Image::imageWithRenderingMode(ImageRenderingMode mode) const {
  auto image = std::make_shared<Image>(*this);
  image->renderingMode_ = mode;
  return image;
}

std::shared_ptr<Image> Image::imageWithTintColor(const Color& color) const {
  auto image = std::make_shared<Image>(*this);
  image->tint_ = color;
  // A tint forces template mode. A later imageWithRenderingMode can still change the mode and
  // keeps the tint.
  image->renderingMode_ = ImageRenderingMode::AlwaysTemplate;
  return image;
}

std::shared_ptr<Image> Image::imageScaledToPixelSize(int width, int height) const {
  // Symbols have no pixels to scale, so they give null, as do non-positive sizes. The result keeps
  // this image's scale, so its size in points follows the new pixel size.
  if (isSymbolImage() || width <= 0 || height <= 0) return nullptr;
  // The wrapping pixbuf borrows pixels_ and is released right after scaling, while this image is
  // still alive.
  GdkPixbuf* source = wrap(*this);
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(source, width, height, GDK_INTERP_BILINEAR);
  g_object_unref(source);
  if (!scaled) return nullptr;
  auto image = fromPixbuf(scaled, scale_);
  g_object_unref(scaled);
  return image;
}

std::shared_ptr<Image> Image::horizontallyFlippedImage() const {
  if (isSymbolImage()) return nullptr;
  // The copy is made first and flipped in place, so the receiver keeps its pixels.
  auto image = std::make_shared<Image>(*this);
  for (int y = 0; y < height_; ++y) {
    auto* row = image->pixels_.data() + static_cast<std::size_t>(y) * width_ * 4;
    // Swaps whole 4-byte pixels from both ends towards the middle. With an odd width the centre
    // column stays: width 5 swaps columns 0↔4 and 1↔3.
    for (int x = 0; x < width_ / 2; ++x) std::swap_ranges(row + x * 4, row + x * 4 + 4, row + (width_ - 1 - x) * 4);
  }
  return image;
}

std::optional<base::Data> Image::PNGRepresentation() const {
  if (isSymbolImage()) return std::nullopt;
  GdkPixbuf* pixbuf = wrap(*this);
  gchar* buffer = nullptr;
  gsize size = 0;
  // The pixbuf borrows the pixels only for this call. The encoded bytes belong to gdk-pixbuf and
  // are copied into Data before g_free.
  bool ok = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  if (!ok) return std::nullopt;
  base::Data data(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + size);
  g_free(buffer);
  return data;
}

// --- drawing

ImageContext::ImageContext(Size size, double scale)
    : size_(size),
      scale_(scale > 0 ? scale : 1),
      width_(std::max(1, static_cast<int>(std::ceil(size.width * scale_)))),
      height_(std::max(1, static_cast<int>(std::ceil(size.height * scale_)))),
      pixels_(static_cast<std::size_t>(width_) * height_ * 4, 0) {}

// The rectangle is scaled to pixels, rounded to the nearest edge and clipped to the canvas; at
// scale 2, minX 0.3 becomes 0.6 and rounds to pixel 1. An empty or off-canvas rectangle leaves x1
// <= x0 or y1 <= y0 and fills nothing.
void ImageContext::fillRect(const Rect& rect, const Color& color) {
  int x0 = std::clamp(static_cast<int>(std::lround(rect.minX() * scale_)), 0, width_);
  int x1 = std::clamp(static_cast<int>(std::lround(rect.maxX() * scale_)), 0, width_);
  int y0 = std::clamp(static_cast<int>(std::lround(rect.minY() * scale_)), 0, height_);
  int y1 = std::clamp(static_cast<int>(std::lround(rect.maxY() * scale_)), 0, height_);
  double sa = color.alpha;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
      // Source over destination, not premultiplied.
      double da = p[3] / 255.0, oa = sa + da * (1 - sa);
      double src[3] = {color.red, color.green, color.blue};
      for (int c = 0; c < 3; ++c) {
        // Each channel is weighted by its alpha and divided by the resulting alpha.
        // Half-transparent red over opaque blue gives oa 1 and channels 0.5, 0, 0.5, stored as
        // about 128, 0, 128. A fully transparent result stores 0.
        double out = oa > 0 ? (src[c] * sa + (p[c] / 255.0) * da * (1 - sa)) / oa : 0;
        p[c] = static_cast<std::uint8_t>(std::lround(out * 255));
      }
      p[3] = static_cast<std::uint8_t>(std::lround(oa * 255));
    }
  }
}

void ImageContext::drawImage(const Image& image, const Rect& rect) {
  // Symbols and empty bitmaps draw nothing.
  if (image.isSymbolImage() || image.pixelWidth() == 0) return;
  int dx = static_cast<int>(std::lround(rect.minX() * scale_)), dy = static_cast<int>(std::lround(rect.minY() * scale_));
  int dw = static_cast<int>(std::lround(rect.width() * scale_)), dh = static_cast<int>(std::lround(rect.height() * scale_));
  int x0 = std::clamp(dx, 0, width_), y0 = std::clamp(dy, 0, height_);
  // dx, dy, dw and dh describe the whole target rectangle, while x0 to y1 is the part on the
  // canvas. Only that part is composited, and the offset and scale still place the full image, so
  // a picture half off the left edge shows its right half.
  int x1 = std::clamp(dx + dw, 0, width_), y1 = std::clamp(dy + dh, 0, height_);
  if (x1 <= x0 || y1 <= y0) return;
  GdkPixbuf* source = wrap(image);
  // The canvas pixbuf borrows pixels_, so compositing writes straight into this context's buffer.
  // Overall alpha 255 leaves the image's own alpha as the only blending weight.
  GdkPixbuf* canvas = gdk_pixbuf_new_from_data(pixels_.data(), GDK_COLORSPACE_RGB, TRUE, 8, width_, height_, width_ * 4,
                                               nullptr, nullptr);
  gdk_pixbuf_composite(source, canvas, x0, y0, x1 - x0, y1 - y0, dx, dy, double(dw) / image.pixelWidth(),
                       double(dh) / image.pixelHeight(), GDK_INTERP_BILINEAR, 255);
  g_object_unref(canvas);
  g_object_unref(source);
}

// pixels_ is copied into the new image, so later drawing does not change an image already
// returned.
std::shared_ptr<Image> ImageContext::image() const { return Image::imageWithPixels(width_, height_, scale_, pixels_); }

}  // namespace ui
