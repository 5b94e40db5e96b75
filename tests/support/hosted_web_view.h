#pragma once
// Web views on the real engine, shown in a plain window of their own for as long as they live.
#include <memory>

#include "platform/ui/geometry.h"
#include "platform/web/web_view.h"

namespace testing_support {

std::shared_ptr<web::WebView> hostedWebView(ui::Rect frame);
// Makes the real engine the default one, for views made by the code under test.
void useRealWebEngine();
// Shows a view made on the real engine in a plain window until the view goes.
void hostInPlainWindow(const std::shared_ptr<web::WebView>& webView);

}  // namespace testing_support
