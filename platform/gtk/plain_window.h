#pragma once
// A plain top-level window that shows one engine's page at the size of its frame: how a page is shown
// without the presenter (the web tests).
typedef struct _GtkWidget GtkWidget;

namespace gtk {

class WebKitEngine;

class PlainWindow {
 public:
  explicit PlainWindow(WebKitEngine& engine);
  ~PlainWindow();
  PlainWindow(const PlainWindow&) = delete;
  PlainWindow& operator=(const PlainWindow&) = delete;

 private:
  GtkWidget* window_;
};

}  // namespace gtk
