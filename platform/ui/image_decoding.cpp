/*
 * Decodes picture bytes into packed RGBA while bounding how many pixels are held. decodePicture
 * feeds the bytes to a gdk-pixbuf loader whose size-prepared handler sees the stated size and
 * format and records them in a Probe. Within the budget the loader decodes normally, and a JPEG
 * over it gets a smaller target size. Any other format over the budget, or anything above the
 * refusal bound, gets a zero size that stops the loader. Afterwards a PNG flagged too large is
 * decoded again with libpng, averaging blocks row by row, and other flagged pictures yield
 * nothing.
 */
#include "platform/ui/image_decoding.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <string>

namespace ui::decoding {

namespace {

// The whole-number factor by which both sides shrink so that the picture fits the pixel budget.
int shrinkFactor(std::uint64_t width, std::uint64_t height, std::uint64_t maximumPixels) {
  // Starts from the square root of the overshoot and steps up until the rounded-up sides fit,
  // since ceiling division can leave the first guess just over. For 30 000 × 30 000 with 64 000
  // 000, sqrt(14.0625) = 3.75, so k = 4, giving 7 500 × 7 500 = 56 250 000 pixels.
  int k = std::max(1, static_cast<int>(std::ceil(std::sqrt(double(width) * double(height) / double(maximumPixels)))));
  while (((width + k - 1) / k) * ((height + k - 1) / k) > maximumPixels) ++k;
  return k;
}

// Expands any channel layout to 4 bytes a pixel. With fewer than three channels the first is
// copied to R, G and B as grey, and missing alpha becomes opaque 255. Rows are read at the
// pixbuf's rowstride.
Pixels fromPixbuf(GdkPixbuf* pixbuf) {
  Pixels out;
  out.width = gdk_pixbuf_get_width(pixbuf);
  out.height = gdk_pixbuf_get_height(pixbuf);
  int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
  out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y) {
    const guchar* row = src + static_cast<std::size_t>(y) * stride;
    std::uint8_t* dst = out.rgba.data() + static_cast<std::size_t>(y) * out.width * 4;
    for (int x = 0; x < out.width; ++x) {
      const guchar* p = row + x * channels;
      dst[x * 4 + 0] = p[0];
      dst[x * 4 + 1] = channels >= 3 ? p[1] : p[0];
      dst[x * 4 + 2] = channels >= 3 ? p[2] : p[0];
      dst[x * 4 + 3] = alpha ? p[channels - 1] : 255;
    }
  }
  return out;
}

// Shared between decodePicture and sizePrepared through the signal's user data, so it must outlive
// every loader write and the close.
struct Probe {
  std::uint64_t maximumPixels = 0, refusedPixels = 0;
  int width = 0, height = 0;
  std::string format;
  bool tooLarge = false;     // needs decoding scaled outside the loader
  bool refused = false;
};

// Called by the loader with the stated size, before the pixels are allocated. A size within
// maximumPixels returns with nothing changed.
void sizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  probe->width = width;
  probe->height = height;
  if (GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader)) {
    gchar* name = gdk_pixbuf_format_get_name(format);
    probe->format = name ? name : "";
    g_free(name);
  }
  // Negative sides count as 0. The product is taken in 64 bits, so two int sides cannot overflow
  // it.
  std::uint64_t pixels = std::uint64_t(std::max(width, 0)) * std::uint64_t(std::max(height, 0));
  if (pixels <= probe->maximumPixels) return;
  if (pixels > probe->refusedPixels) {
    probe->refused = true;
  } else if (probe->format == "jpeg") {
    // libjpeg decodes at a fraction of the size; the loader scales the rest.
    int k = shrinkFactor(width, height, probe->maximumPixels);
    // Plain division can only give sides no larger than shrinkFactor's rounded-up ones, so the
    // target still fits: 30 001 wide with k = 4 targets 7 500.
    gdk_pixbuf_loader_set_size(loader, std::max(1, width / k), std::max(1, height / k));
    return;
  } else {
    probe->tooLarge = true;
  }
  // A zero size makes the module stop before it allocates the picture.
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// --- PNG row by row

struct PNGInput {
  const std::uint8_t* data;
  // A read cursor over the caller's bytes, which must outlive the libpng read.
  std::size_t size, at = 0;
};

void readPNG(png_structp png, png_bytep out, png_size_t length) {
  auto* in = static_cast<PNGInput*>(png_get_io_ptr(png));
  // The remaining count is checked before copying, so a read past the end raises a libpng error
  // instead of copying beyond the buffer.
  if (in->size - in->at < length) png_error(png, "truncated");
  std::memcpy(out, in->data + in->at, length);
  in->at += length;
}

// A hostile picture is an expected input: libpng's complaints are not printed.
void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quietWarning(png_structp, png_const_charp) {}

// Reads the picture a row at a time and averages each k × k block into one pixel.
std::optional<Pixels> decodePNGScaled(const base::Data& data, std::uint64_t maximumPixels) {
  PNGInput input{data.data(), data.size()};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> row;
  std::vector<std::uint32_t> sums;
  Pixels out;
  bool ok = false;
  // libpng reports errors by longjmp back to this setjmp, which then returns non-zero. Truncated
  // data, a bad chunk or a failed row all skip to the cleanup with ok still false.
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &input, readPNG);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    // An interlaced picture cannot be read a finished row at a time without holding it whole.
    if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE && width > 0 && height > 0) {
      // These transforms turn the colour types into 8-bit RGBA. The rowbytes check below drops any
      // layout that still does not come out as 4 bytes a pixel.
      png_set_expand(png);
      png_set_strip_16(png);
      png_set_gray_to_rgb(png);
      png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
      png_read_update_info(png, info);
      if (png_get_rowbytes(png, info) == std::size_t(width) * 4) {
        int k = shrinkFactor(width, height, maximumPixels);
        out.width = static_cast<int>((width + k - 1) / k);
        out.height = static_cast<int>((height + k - 1) / k);
        out.rgba.resize(std::size_t(out.width) * out.height * 4);
        row.resize(std::size_t(width) * 4);
        sums.assign(std::size_t(out.width) * 4, 0);
        // Each source row adds its pixels to the sums of output column x / k. When a row ends a
        // block of k rows, or is the last row, the sums are divided into one output row and
        // cleared.
        for (png_uint_32 y = 0; y < height; ++y) {
          png_read_row(png, row.data(), nullptr);
          for (png_uint_32 x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c) sums[(x / k) * 4 + c] += row[x * 4 + c];
          }
          bool lastOfBlock = (y + 1) % k == 0 || y + 1 == height;
          if (!lastOfBlock) continue;
          // Edge blocks can be smaller, so the divisor counts only the rows and columns actually
          // summed. Height 10 with k = 4 ends with a 2-row block (y 8 and 9), and width 10 leaves
          // a last column block of 2.
          png_uint_32 rows = y % k + 1;
          std::uint8_t* dst = out.rgba.data() + std::size_t(y / k) * out.width * 4;
          for (int ox = 0; ox < out.width; ++ox) {
            png_uint_32 cols = std::min<png_uint_32>(k, width - ox * k);
            for (int c = 0; c < 4; ++c) dst[ox * 4 + c] = static_cast<std::uint8_t>(sums[ox * 4 + c] / (rows * cols));
          }
          std::fill(sums.begin(), sums.end(), 0);
        }
        ok = true;
      }
    }
  }
  // Reached after success and after a longjmp alike, so the libpng structures are freed on every
  // path once they are created.
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

// Empty data gives nothing without creating a loader. Errors from write and close are only
// cleared. written and closed gate just the loader's own pixbuf, because the scaled PNG branch
// rereads the bytes itself.
std::optional<Pixels> decodePicture(const base::Data& data, std::uint64_t maximumPixels, std::uint64_t refusedPixels) {
  if (data.empty()) return std::nullopt;
  Probe probe;
  probe.maximumPixels = maximumPixels;
  probe.refusedPixels = refusedPixels;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  g_signal_connect(loader, "size-prepared", G_CALLBACK(sizePrepared), &probe);
  GError* error = nullptr;
  bool written = gdk_pixbuf_loader_write(loader, data.data(), data.size(), &error);
  if (error) g_clear_error(&error);
  bool closed = gdk_pixbuf_loader_close(loader, &error);
  if (error) g_clear_error(&error);
  std::optional<Pixels> result;
  // A JPEG shrunk inside the loader sets neither flag, so it takes the second branch. A too-large
  // picture of any other format matches neither branch and yields nothing.
  if (probe.tooLarge && !probe.refused && probe.format == "png") {
    result = decodePNGScaled(data, maximumPixels);
  } else if (written && closed && !probe.tooLarge && !probe.refused) {
    // The pixbuf belongs to the loader and is copied out before the loader is unreferenced.
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) result = fromPixbuf(pixbuf);
  }
  g_object_unref(loader);
  return result;
}

}  // namespace ui::decoding
