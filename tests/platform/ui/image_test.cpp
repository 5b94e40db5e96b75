/*
 * Tests ui::Image decoding, its pixel budget, symbol images and ImageContext drawing, using
 * pictures built in memory. halves makes an RGBA picture split into a red and a blue half, so any
 * pixel's expected colour follows from its x position. encode turns an Image into PNG, JPEG or BMP
 * bytes with gdk-pixbuf, which lets imageWithData be fed formats the Image does not write itself.
 * The fixture resets the pixel budget after each test, because that budget is shared state that
 * one test lowers.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <vector>

#include "platform/ui/image.h"

namespace {

using ui::Color;
using ui::Image;

// A picture whose left half is red and right half blue.
std::shared_ptr<Image> halves(int width, int height) {
  // Four bytes per pixel in row-major RGBA order, sized with size_t so that width × height × 4 is
  // not computed in int.
  std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
      // Columns below width / 2 are red; for width 40 that is x 0 to 19, so x 39 is blue.
      bool left = x < width / 2;
      p[0] = left ? 255 : 0, p[1] = 0, p[2] = left ? 0 : 255, p[3] = 255;
    }
  }
  return Image::imageWithPixels(width, height, 1, std::move(rgba));
}

base::Data encode(const Image& image, const char* type) {
  // Wraps the image's pixel bytes without copying them and with no destroy function, so the Image
  // keeps ownership and must outlive the pixbuf, which it does within this function.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(image.pixels().data(), GDK_COLORSPACE_RGB, TRUE, 8, image.pixelWidth(),
                                               image.pixelHeight(), image.pixelWidth() * 4, nullptr, nullptr);
  GdkPixbuf* flat = std::string(type) == "jpeg" ? gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0) : g_object_ref(pixbuf);
  // JPEG has no alpha channel, so the picture is composited onto a new opaque RGB pixbuf; every
  // source pixel is opaque, so its colour comes through unchanged.
  if (std::string(type) == "jpeg") {
    g_object_unref(flat);
    flat = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, image.pixelWidth(), image.pixelHeight());
    gdk_pixbuf_composite_color(pixbuf, flat, 0, 0, image.pixelWidth(), image.pixelHeight(), 0, 0, 1, 1,
                               GDK_INTERP_NEAREST, 255, 0, 0, 1, 0, 0);
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(flat, &buffer, &size, type, nullptr, nullptr);
  base::Data data(buffer, buffer + size);
  g_free(buffer);
  g_object_unref(flat);
  g_object_unref(pixbuf);
  return data;
}

bool near(const Color& a, const Color& b) {
  // Compares the colour channels within 0.05 and ignores alpha, which leaves room for JPEG loss
  // and blended edges.
  return std::abs(a.red - b.red) < 0.05 && std::abs(a.green - b.green) < 0.05 && std::abs(a.blue - b.blue) < 0.05;
}

class ImageTest : public ::testing::Test {
 protected:
  void TearDown() override { Image::setMaximumPixelsForTesting(0); }
};

TEST_F(ImageTest, DecodesPicturesAtTheirScaleAndRefusesWhatIsNoPicture) {
  auto source = halves(40, 20);
  // Decoded at scale 2, the 40 × 20 pixel picture measures 20 × 10 points, while colorAtPixel
  // still addresses all 40 × 20 pixels; x 40 lies outside and reads as clear.
  auto png = Image::imageWithData(*source->PNGRepresentation(), 2);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->size(), (ui::Size{20, 10}));
  EXPECT_EQ(png->colorAtPixel(0, 0), Color(1, 0, 0, 1));
  EXPECT_EQ(png->colorAtPixel(39, 19), Color(0, 0, 1, 1));
  EXPECT_EQ(png->colorAtPixel(40, 0), Color::clearColor());
  auto jpeg = Image::imageWithData(encode(*source, "jpeg"));
  ASSERT_TRUE(jpeg);
  EXPECT_TRUE(near(jpeg->colorAtPixel(2, 2), Color(1, 0, 0, 1)));
  base::Data encoded = *source->PNGRepresentation();
  base::Data truncated(encoded.begin(), encoded.begin() + 40);
  // Empty data, bytes that are no picture, and a PNG cut off after 40 bytes are all refused.
  for (const base::Data& bad : {base::Data{}, base::Data{'n', 'o', 't'}, truncated}) {
    EXPECT_FALSE(Image::imageWithData(bad)) << bad.size();
  }
}

// A picture above the pixel budget is decoded scaled down, while it is read: PNG row by row, JPEG
// by scaled decoding; kinds that cannot be read scaled are refused rather than held whole.
TEST_F(ImageTest, PicturesAboveTheBudgetAreDecodedScaledDown) {
  Image::setMaximumPixelsForTesting(1000);  // 6000 pixels below are six times too many
  auto source = halves(100, 60);
  auto png = Image::imageWithData(*source->PNGRepresentation());
  ASSERT_TRUE(png);
  // Worked: 100 × 60 is 6000 pixels, and a factor of 2 would leave 50 × 30 = 1500, still over
  // 1000, so the factor is 3, giving 34 × 20 = 680 pixels.
  EXPECT_EQ(png->pixelWidth(), 34);  // every 3 × 3 block averaged into one pixel
  EXPECT_EQ(png->pixelHeight(), 20);
  EXPECT_EQ(png->colorAtPixel(0, 0), Color(1, 0, 0, 1));
  // The last column, 33, covers source column 99, which is in the blue half.
  EXPECT_EQ(png->colorAtPixel(33, 19), Color(0, 0, 1, 1));
  auto jpeg = Image::imageWithData(encode(*source, "jpeg"));
  ASSERT_TRUE(jpeg);
  EXPECT_LE(jpeg->pixelWidth() * jpeg->pixelHeight(), 1000);
  EXPECT_TRUE(near(jpeg->colorAtPixel(1, 1), Color(1, 0, 0, 1)));
  // BMP cannot be read scaled, so above the budget it is refused.
  EXPECT_FALSE(Image::imageWithData(encode(*source, "bmp")));
}

TEST_F(ImageTest, APictureClaimingAHugeSizeIsNeverHeldWhole) {
  // A PNG header stating 30 000 × 30 000 pixels followed by one row of data: read scaled, the
  // missing rows end it as unreadable without the 3.6 GB the whole picture would take.
  png_image info{};
  info.version = PNG_IMAGE_VERSION;
  info.width = 30000;
  info.height = 1;
  info.format = PNG_FORMAT_GRAY;
  std::vector<std::uint8_t> row(30000, 0);
  png_alloc_size_t size = 0;
  // The first call, with a null buffer, only reports the size needed; the second writes into a
  // buffer of that size.
  ASSERT_TRUE(png_image_write_to_memory(&info, nullptr, &size, 0, row.data(), 0, nullptr));
  base::Data data(size);
  ASSERT_TRUE(png_image_write_to_memory(&info, data.data(), &size, 0, row.data(), 0, nullptr));
  // The height is at bytes 20..23 of the header chunk, whose checksum follows at 29..32.
  data[20] = 0, data[21] = 0, data[22] = 0x75, data[23] = 0x30;
  // A PNG chunk checksum covers the 4-byte chunk type and the 13 header data bytes but not the
  // length, so it runs 17 bytes from offset 12 and is stored big-endian after them.
  std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, data.data() + 12, 17));
  data[29] = crc >> 24, data[30] = crc >> 16, data[31] = crc >> 8, data[32] = crc;
  // With a correct checksum the header is accepted, so the refusal comes from the missing rows.
  EXPECT_FALSE(Image::imageWithData(data));
}

TEST_F(ImageTest, SymbolsAreValuesWithoutPixelsAndUnknownNamesAreNone) {
  auto symbol = Image::systemImageNamed("xmark.circle.fill", {20, ui::FontWeight::Bold});
  ASSERT_TRUE(symbol);
  EXPECT_TRUE(symbol->isSymbolImage());
  EXPECT_TRUE(symbol->pixels().empty());
  EXPECT_EQ(symbol->size(), (ui::Size{20, 20}));
  EXPECT_EQ(symbol->renderingMode(), ui::ImageRenderingMode::AlwaysTemplate);
  // Tinting returns another symbol image that keeps the symbol's name.
  auto tinted = symbol->imageWithTintColor(Color::whiteColor());
  EXPECT_EQ(tinted->tintColor(), Color::whiteColor());
  EXPECT_EQ(tinted->symbolName(), "xmark.circle.fill");
  EXPECT_EQ(Image::desktopIconNameForSymbol("xmark.circle.fill"), "window-close-symbolic");
  EXPECT_FALSE(Image::systemImageNamed("no.such.symbol"));
}

TEST_F(ImageTest, DrawingFillsRectanglesAndPicturesAtTheScale) {
  // A 4 × 2 point context at scale 2 holds 8 × 4 pixels.
  ui::ImageContext context({4, 2}, 2);
  context.fillRect({{0, 0}, {2, 2}}, Color(1, 0, 0, 1));
  context.fillRect({{1, 0}, {1, 1}}, Color(0, 0, 1, 0.5));
  auto image = context.image();
  EXPECT_EQ(image->pixelWidth(), 8);
  EXPECT_EQ(image->colorAtPixel(0, 0), Color(1, 0, 0, 1));
  // The half-transparent blue covers point x 1, which is pixels 2 and 3, drawn over red: half of
  // each colour gives (0.5, 0, 0.5).
  EXPECT_TRUE(near(image->colorAtPixel(2, 0), Color(0.5, 0, 0.5, 1)));
  EXPECT_EQ(image->colorAtPixel(5, 3), Color::clearColor());

  ui::ImageContext copy({4, 2}, 1);
  // A 2 × 2 picture stretched to 4 × 2 keeps its left half red; flipped horizontally, its left
  // edge becomes blue.
  copy.drawImage(*halves(2, 2), {{0, 0}, {4, 2}});
  auto drawn = copy.image();
  EXPECT_TRUE(near(drawn->colorAtPixel(0, 0), Color(1, 0, 0, 1)));
  EXPECT_TRUE(near(drawn->horizontallyFlippedImage()->colorAtPixel(0, 0), Color(0, 0, 1, 1)));
  EXPECT_EQ(drawn->imageScaledToPixelSize(8, 4)->pixelHeight(), 4);
}

}  // namespace
