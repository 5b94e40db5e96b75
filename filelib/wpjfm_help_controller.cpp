/*
 * Shows the given HTML in a web view. viewDidLoad adds a Done item only when the navigation stack
 * holds a single controller, fills the view with the web view, makes this controller its
 * navigation delegate and loads the HTML against the base URL. viewDidLayoutSubviews keeps the web
 * view's frame matched to the view, and every finished navigation runs kViewportScript.
 */
#include "filelib/wpjfm_help_controller.h"

#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"

std::shared_ptr<WPJFMHelpController> WPJFMHelpController::initWithHTMLBaseURL(std::string HTML, base::URL baseURL) {
  return std::make_shared<WPJFMHelpController>(std::move(HTML), std::move(baseURL));
}

WPJFMHelpController::WPJFMHelpController(std::string HTML, base::URL baseURL)
    : HTML_(std::move(HTML)), baseURL_(std::move(baseURL)) {}

void WPJFMHelpController::viewDidLoad() {
  auto self = sharedAs<WPJFMHelpController>();
  if (auto navigation = navigationController(); navigation && navigation->viewControllers().size() == 1)
    navigationItem()->setRightBarButtonItem(ui::BarButtonItem::initWithBarButtonSystemItem(
        ui::BarButtonSystemItem::Done, ui::TargetAction::member(self, &WPJFMHelpController::done)));
  webView_ = web::WebView::initWithFrame(view()->bounds());
  webView_->setNavigationDelegate(std::static_pointer_cast<web::NavigationDelegate>(self));
  view()->addSubview(webView_);
  webView_->loadHTMLStringBaseURL(HTML_, baseURL_);
}

void WPJFMHelpController::viewDidLayoutSubviews() {
  // Null before viewDidLoad, so an earlier layout does nothing.
  if (webView_) webView_->setFrame(view()->bounds());
}

void WPJFMHelpController::didFinishNavigation(web::WebView& webView) { webView.evaluateJavaScript(kViewportScript); }

void WPJFMHelpController::done(const std::shared_ptr<ui::ModelObject>&) { dismiss(true); }
