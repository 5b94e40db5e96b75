#pragma once
// The reading screen's web view. It serves the app's "tomelet" scheme itself: the open book's
// objects (prepared by the Document engine), bundle files under "devided-assets", the user's font
// files under "/embeded-asset", and a failure for everything else. It also keeps the page's viewport
// insets in step with the "pageMargins" preference.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/base/cache.h"
#include "platform/base/value.h"
#include "platform/web/web_view.h"

class CHMDocument;

// What the web view needs of the reading screen that owns it.
class CHMWebViewController {
 public:
  virtual ~CHMWebViewController() = default;
  // The book whose pages are served; none makes every book request fail.
  virtual std::shared_ptr<CHMDocument> document() const = 0;
};

class CHMWebView : public web::WebView, public web::URLSchemeHandler {
 public:
  // A zero-frame view with the process's web engine, serving "tomelet" through itself.
  static std::shared_ptr<CHMWebView> initWithController(std::weak_ptr<CHMWebViewController> controller);
  explicit CHMWebView(std::unique_ptr<web::WebEngine> engine);

  std::shared_ptr<CHMWebViewController> controller() const { return controller_.lock(); }
  void setController(std::weak_ptr<CHMWebViewController> controller) { controller_ = std::move(controller); }

  // Every task is answered completely before the call returns, so a stop has nothing to cancel.
  void startURLSchemeTask(web::WebView&, const std::shared_ptr<web::URLSchemeTask>& task) override;
  void stopURLSchemeTask(web::WebView&, const std::shared_ptr<web::URLSchemeTask>&) override {}

  // The bytes of a "devided-assets" URL: a bundle file, or a font file of the font registry; none for
  // anything else, including a path that leaves the bundle.
  static std::optional<base::Data> assetDataForURLResponseWithURL(const base::URL& url);
  // The process's cache of those bytes, by the request URL's absolute string; bounded in bytes.
  using AssetCache = base::Cache<std::string, base::Data>;
  static AssetCache& assetCache();

  // The platform's edit menu, then the reading screen's selection menu before the standard edit menu.
  void buildMenuWithBuilder(ui::MenuBuilder& builder) override;

  // Updates the viewport insets when the width changes.
  void setFrame(ui::Rect frame) override;
  void updateViewPort();
  // The maximum viewport insets for a "pageMargins" value, a view size and the body font size.
  static ui::EdgeInsets viewportInsetsForPageMargins(std::int64_t pageMargins, ui::Size size, double bodyFontSize);

 private:
  std::weak_ptr<CHMWebViewController> controller_;
};
