/*
 * Copies the model pasteboard's contents onto the default display's clipboard, choosing one kind
 * by priority: text, then a non-symbol picture with pixels, then addresses. Otherwise it clears
 * the clipboard, but only when the current offer is this program's own. Pictures become textures
 * through a cache that is pruned on each change.
 */
#include "platform/gtk/clipboard_mirror.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace gtk {

namespace {

// Addresses as "text/uri-list" for file managers and browsers, and as plain text (one a line) for
// everything else.
GdkContentProvider* providerForURLs(const std::vector<base::URL>& urls) {
  std::string list, text;
  for (const auto& url : urls) {
    // The URI list ends each line with CR LF, as text/uri-list expects; the plain text joins lines
    // with bare newlines and leaves no trailing one.
    list += url.absoluteString() + "\r\n";
    if (!text.empty()) text += "\n";
    text += url.absoluteString();
  }
  GBytes* bytes = g_bytes_new(list.data(), list.size());
  GdkContentProvider* parts[] = {gdk_content_provider_new_for_bytes("text/uri-list", bytes),
                                 gdk_content_provider_new_typed(G_TYPE_STRING, text.c_str())};
  g_bytes_unref(bytes);
  // A union lets each receiving program pick whichever of the two formats it reads.
  return gdk_content_provider_new_union(parts, G_N_ELEMENTS(parts));
}

}  // namespace

void ClipboardMirror::pasteboardChanged(const ui::Pasteboard& pasteboard) {
  GdkDisplay* display = gdk_display_get_default();
  // Without a default display the change is ignored.
  if (!display) return;
  GdkClipboard* clipboard = gdk_display_get_clipboard(display);
  textures_.dropUnused();
  if (auto text = pasteboard.string()) {
    gdk_clipboard_set_text(clipboard, text->c_str());
  } else if (auto image = pasteboard.image(); image && !image->isSymbolImage() && image->pixelWidth() > 0) {
    gdk_clipboard_set_texture(clipboard, textures_.textureFor(image, ui::Color()));
  } else if (!pasteboard.URLs().empty()) {
    GdkContentProvider* provider = providerForURLs(pasteboard.URLs());
    gdk_clipboard_set_content(clipboard, provider);
    g_object_unref(provider);
  } else if (gdk_clipboard_is_local(clipboard)) {
    // Emptied: what we offered goes; another program's contents stay.
    gdk_clipboard_set_content(clipboard, nullptr);
  }
}

}  // namespace gtk
