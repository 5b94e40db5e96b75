#pragma once
// A help page shown in a web view: the page is given as HTML text with the URL its relative references
// resolve against. Shown alone in its navigation stack it has a Done item that dismisses it. Main
// thread only.
#include <memory>
#include <string>

#include "platform/base/url.h"
#include "platform/ui/view_controller.h"
#include "platform/web/web_view.h"

class WPJFMHelpController : public ui::ViewController, public web::NavigationDelegate {
 public:
  // What every loaded page's viewport becomes: the width of the screen, not zoomable.
  static constexpr const char* kViewportScript =
      "(function () { var meta = document.querySelector('meta[name=\"viewport\"]'); if (meta) "
      "meta.setAttribute('content', 'width=device-width, viewport-fit=cover, initial-scale=1, maximum-scale=1, "
      "user-scalable=no'); })();";

  static std::shared_ptr<WPJFMHelpController> initWithHTMLBaseURL(std::string HTML, base::URL baseURL);
  WPJFMHelpController(std::string HTML, base::URL baseURL);
  std::string className() const override { return "WPJFMHelpController"; }

  const std::string& HTML() const { return HTML_; }
  const base::URL& baseURL() const { return baseURL_; }
  // None until the view is loaded.
  const std::shared_ptr<web::WebView>& webView() const { return webView_; }

  // Dismisses the screen, animated.
  void done(const std::shared_ptr<ui::ModelObject>& sender = nullptr);

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void didFinishNavigation(web::WebView&) override;

 private:
  std::string HTML_;
  base::URL baseURL_;
  std::shared_ptr<web::WebView> webView_;
};
