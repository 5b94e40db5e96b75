// The reading screen's look-up sheet for a piece of the page's text: find it in the page, search the
// whole book for it, search the web for it or open the encyclopedia's article on it.
#include <algorithm>

#include "platform/base/locale.h"
#include "platform/base/strings.h"
#include "platform/base/url.h"
#include "reader/chm_localized_string.h"
#include "reader/chm_page_view_controller.h"
#include "toolkit/model/wpj_dom_text_range.h"
#include "toolkit/web/web_view_extensions.h"

namespace {

// The outside services of the look-up sheet (configuration: the path and query key are fixed).
constexpr const char* kWebSearchAddress = "https://www.google.com";
constexpr const char* kEncyclopediaAddressFormat = "https://%s.m.wikipedia.org";

// A query component: everything but the unreserved characters is encoded, so "&", "+", "=" and "#"
// stay inside the text.
constexpr std::string_view kQueryComponentCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

}  // namespace

std::string CHMPageViewController::lookUpLanguageCode() {
  auto languages = base::preferredLanguages();
  std::string tag = languages.empty() ? "" : languages.front();
  std::string code = base::lowercased(tag.substr(0, tag.find_first_of("_-.")));
  if (code.empty() || code == "c" || code == "posix") return "en";
  return code;
}

base::URL CHMPageViewController::webSearchURLForText(const std::string& text) {
  std::string address = std::string(kWebSearchAddress) + "/search?q=" + base::percentEncode(text, kQueryComponentCharacters);
  return *base::URL::URLWithString(address);
}

base::URL CHMPageViewController::encyclopediaURLForText(const std::string& text) {
  std::string host = kEncyclopediaAddressFormat;
  host.replace(host.find("%s"), 2, lookUpLanguageCode());
  // The path set leaves "/" alone; "?" and "#" are encoded by it.
  std::string address = host + "/wiki/" + base::percentEncode(text, base::URLCharacterSet::Path);
  return base::URL::URLWithString(address).value_or(*base::URL::URLWithString(host));
}

std::shared_ptr<ui::Action> CHMPageViewController::searchActionWithDOMTextRange(std::shared_ptr<WPJDOMTextRange> range) {
  std::weak_ptr<CHMPageViewController> weak = sharedAs<CHMPageViewController>();
  return ui::Action::actionWithTitle("", "magnifyingglass", "", [weak, range](const std::shared_ptr<ui::Action>&) {
    if (auto self = weak.lock()) self->presentLookUpSheet(range ? range : self->domTextRangeWithCurrentSelection());
  });
}

void CHMPageViewController::presentLookUpSheet(const std::shared_ptr<WPJDOMTextRange>& range) {
  if (!range || !chmWebView_) return;
  auto rect = rectInRootViewForDOMTextRange(*range);
  if (!rect) return;
  std::string text = range->content().value_or("");
  std::weak_ptr<CHMPageViewController> weak = sharedAs<CHMPageViewController>();
  auto sheet = WPJAlertController::initWithStyleTitleMessage(ui::AlertControllerStyle::ActionSheet, titleTrimmedFromString(text), "");
  sheet->addActionWithTitleBlock(CHMLocalizedString("Find In Page"), [weak, text](const auto&, const auto&) {
    auto self = weak.lock();
    if (!self || !self->chmWebView_) return;
    std::weak_ptr<web::WebView> page = self->chmWebView_;
    wpj_deselectTextWithCompletion(*self->chmWebView_, [page, text] {
      auto web = page.lock();
      auto find = web ? web->findInteraction() : nullptr;
      if (!find) return;
      find->setSearchText(text);
      find->presentFindNavigatorShowingReplace(false);
    });
  });
  sheet->addActionWithTitleBlock(CHMLocalizedString("Search Whole Document"), [weak, text](const auto&, const auto&) {
    if (auto self = weak.lock()) self->searchWholeDocumentForText(text);
  });
  sheet->addActionWithTitleBlock(CHMLocalizedString("Google"), [weak, text](const auto&, const auto&) {
    if (auto self = weak.lock()) self->openBrowserWithURL(webSearchURLForText(text));
  });
  sheet->addActionWithTitleBlock(CHMLocalizedString("Wikipedia"), [weak, text](const auto&, const auto&) {
    if (auto self = weak.lock()) self->openBrowserWithURL(encyclopediaURLForText(text));
  });
  sheet->addCancelActionWithTitleBlock(CHMLocalizedString("Cancel"), nullptr);
  presentActionSheetWith(sheet, *rect);
}
