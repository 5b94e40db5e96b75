/*
 * Checks that what the model puts on its general pasteboard reaches the display's clipboard, where
 * another program would read it. Each test sets text, addresses or a picture on the pasteboard and
 * runs the main run loop once so the presenter can pass the change to GDK. It then reads the
 * clipboard back through GDK's asynchronous reads, or asks only which formats the clipboard
 * offers.
 */
#include <gdk/gdk.h>

#include "platform/ui/pasteboard.h"
#include "tests/platform/gtk/presenter_fixture.h"

namespace {

using namespace presenter_testing;

// What another program reading the display's clipboard gets.
struct ClipboardRead {
  bool done = false;
  std::string text;
  int width = 0;  // a picture's
};

// Starts one asynchronous read and polls until its callback marks it done. A failed read still
// sets done but leaves the defaults (empty text, width 0), so the caller sees an empty answer
// rather than a timeout.
std::shared_ptr<ClipboardRead> readClipboard(bool picture) {
  GdkClipboard* clipboard = gdk_display_get_clipboard(gdk_display_get_default());
  auto read = std::make_shared<ClipboardRead>();
  // The callback's data is a heap-held copy of the shared pointer, so the result outlives this
  // function if the answer comes late. Each callback takes that copy back into a unique_ptr, which
  // frees it when the callback returns.
  auto* held = new std::shared_ptr<ClipboardRead>(read);
  if (picture) {
    gdk_clipboard_read_texture_async(
        clipboard, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<ClipboardRead>> read(static_cast<std::shared_ptr<ClipboardRead>*>(data));
          if (GdkTexture* texture = gdk_clipboard_read_texture_finish(GDK_CLIPBOARD(source), result, nullptr)) {
            (*read)->width = gdk_texture_get_width(texture);
            g_object_unref(texture);
          }
          (*read)->done = true;
        },
        held);
  } else {
    gdk_clipboard_read_text_async(
        clipboard, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<ClipboardRead>> read(static_cast<std::shared_ptr<ClipboardRead>*>(data));
          if (char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr)) {
            (*read)->text = text;
            g_free(text);
          }
          (*read)->done = true;
        },
        held);
  }
  EXPECT_TRUE(eventually([&] { return read->done; })) << "the clipboard did not answer";
  return read;
}

// Looks only at the formats the clipboard currently advertises, without reading any content.
bool clipboardOffers(const char* mimeType) {
  GdkContentFormats* formats = gdk_clipboard_get_formats(gdk_display_get_clipboard(gdk_display_get_default()));
  return gdk_content_formats_contain_mime_type(formats, mimeType);
}

using ClipboardTest = PresenterTest;

TEST_F(ClipboardTest, CopiedTextAndAddressesReachTheDesktopClipboard) {
  auto pasteboard = ui::Pasteboard::generalPasteboard();
  pasteboard->setString("the copied sentence");
  // A zero-length run lets the presenter hand the pasteboard's change to GDK before the read.
  RunLoop::main().runFor(0);
  EXPECT_EQ(readClipboard(false)->text, "the copied sentence");

  pasteboard->setURLs({*base::URL::URLWithString("https://example.org/a"), *base::URL::URLWithString("file:///b.chm")});
  RunLoop::main().runFor(0);
  EXPECT_TRUE(clipboardOffers("text/uri-list"));
  // The two addresses come back as one text, joined by a newline in the order they were set.
  EXPECT_EQ(readClipboard(false)->text, "https://example.org/a\nfile:///b.chm");

  // Emptied, the pasteboard takes back what it offered.
  pasteboard->clear();
  RunLoop::main().runFor(0);
  EXPECT_FALSE(clipboardOffers("text/plain;charset=utf-8"));
  EXPECT_FALSE(clipboardOffers("text/uri-list"));
}

TEST_F(ClipboardTest, ACopiedPictureIsOfferedAsAnImage) {
  // Twelve bytes, four for each pixel of the three-by-one picture.
  std::vector<std::uint8_t> red = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  ui::Pasteboard::generalPasteboard()->setImage(ui::Image::imageWithPixels(3, 1, 1, red));
  RunLoop::main().runFor(0);
  EXPECT_TRUE(clipboardOffers("image/png"));
  // A width of 3 shows that the desktop received the picture at its own size.
  EXPECT_EQ(readClipboard(true)->width, 3);
  ui::Pasteboard::generalPasteboard()->clear();
}

}  // namespace
