#pragma once
// The baseline of the web benchmarks: a plain WebKitWebView, loading prepared answers through a plain
// scheme handler, shown in one window beside the app's web view so that both draw alike (on a
// display without a window manager, windows pile up and cover each other). It shares the app's web
// context, so it serves a scheme of its own, as long as "tomelet" (kScheme), under which the
// answers' links are rewritten.
#include <functional>
#include <memory>
#include <optional>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace gtk {

struct BareAnswer {
  std::string MIMEType, charset, bytes;
};

class BareWebView {
 public:
  static constexpr const char* kScheme = "tomeleb";

  // The app's answer for a URL of the app's scheme.
  using Lookup = std::function<std::optional<BareAnswer>(const std::string& url)>;
  // One per process: its scheme stays registered with the web context. The window shows `beside` (the
  // app's web view) on its left and this view on its right, each at the size given.
  BareWebView(Lookup lookup, GtkWidget* beside, int width, int height);
  ~BareWebView();
  BareWebView(const BareWebView&) = delete;
  BareWebView& operator=(const BareWebView&) = delete;

  // Shows another widget (the app's next web view) in place of `beside`.
  void showBeside(GtkWidget* beside);
  // A fresh web view takes the place of the one there, as the app makes one for every book.
  void renew();

  // The same address under the bare view's scheme.
  static std::string bareURL(const std::string& appURL);
  // Loads the URL (of the app's scheme) and runs the main loop until it has finished; false when it failed or took longer
  // than the deadline.
  bool load(const std::string& url, double deadlineSeconds);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace gtk
