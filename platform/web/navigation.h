#pragma once
// What a web view tells its navigation delegate, and the delegate's answers.
#include <functional>

#include "platform/base/error.h"
#include "platform/base/url.h"

namespace web {

class WebView;

enum class NavigationType { LinkActivated, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

struct NavigationAction {
  base::URL url;
  NavigationType navigationType = NavigationType::Other;
  // False for a sub-frame's navigation and for a request to open a new window.
  bool mainFrame = true;
  bool userGesture = false;
  bool newWindow = false;
};

enum class NavigationActionPolicy { Cancel, Allow };

// Every callback runs on the main thread. A policy decision may be answered later, but exactly once.
class NavigationDelegate {
 public:
  virtual ~NavigationDelegate() = default;
  virtual void decidePolicyForNavigationAction(WebView&, const NavigationAction&,
                                               std::function<void(NavigationActionPolicy)> decisionHandler) {
    decisionHandler(NavigationActionPolicy::Allow);
  }
  virtual void didStartProvisionalNavigation(WebView&) {}
  virtual void didFinishNavigation(WebView&) {}
  // A load that failed before or after the page began to arrive.
  virtual void didFailNavigation(WebView&, const base::Error&) {}
};

// The platform's URL error domain and the user-info key that carries the failing URL.
inline constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
inline constexpr const char* kURLErrorFailingURLErrorKey = "NSErrorFailingURLKey";
inline constexpr std::int64_t kURLErrorCancelled = -999;

}  // namespace web
