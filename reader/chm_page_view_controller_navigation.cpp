// The reading screen's navigation: its bars and controls, chapter turning and contents entries, the
// page title, the colours of light and dark appearance, the reactions to preferences, to a chosen
// text encoding and to trait changes, and the reading position saved and restored.
#include <algorithm>

#include "engine/chm_document.h"
#include "filelib/wpjfm_data_center.h"
#include "platform/base/strings.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/font.h"
#include "platform/ui/image.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/window.h"
#include "platform/web/script_call.h"
#include "reader/chm_page_view_controller.h"
#include "reader/chm_reader_state.h"
#include "reader/chm_records.h"
#include "reader/preferences.h"
#include "toolkit/foundation/string_extensions.h"
#include "toolkit/foundation/url_extensions.h"
#include "toolkit/model/dealloc_removal_observers.h"
#include "toolkit/model/property_model.h"
#include "toolkit/web/web_view_extensions.h"

namespace {

// Posted with the chosen text encoding as an `std::int64_t` payload; `handleNotifications` routes
// it to `encodingDidChange`, which casts the payload to that type.
constexpr const char* kEncodingDidChangeNotification = "CHMEncodingDidChangeNotification";

// The id of the user style element in every prepared page.
constexpr const char* kUserStyleElementID = "tomelet-extra-css";

// The dark colours (hue, saturation, brightness).
ui::Color darkBackgroundColor() { return ui::Color::colorWithHSBA(0.6, 0.34, 0.18); }
// In dark appearance this colour serves twice: as the tint of the bars and as the text colour of
// both title labels in `updateAppearance`.
ui::Color darkTintColor() { return ui::Color::colorWithHSBA(0.63, 0.16, 0.75); }

// Maps the stored preference integer to a window override style. Only 1 and 2 force light or dark;
// 0 and any other stored value give Unspecified. Called from `viewDidAppear` and when the
// `userInterfaceStyle` preference changes.
ui::UserInterfaceStyle preferredInterfaceStyle() {
  switch (CHMPreferences().userInterfaceStyle()) {
    case 1: return ui::UserInterfaceStyle::Light;
    case 2: return ui::UserInterfaceStyle::Dark;
    default: return ui::UserInterfaceStyle::Unspecified;  // follows the desktop
  }
}

// Segment i gets the system image `images[i]`, so the order of names fixes the segment indices
// that the action handlers switch on. Because the control is momentary, no segment stays selected,
// so tapping the same segment twice fires ValueChanged both times.
std::shared_ptr<CHMVerticalSizeClassSegmentedControl> momentaryControl(const std::vector<std::string>& images,
                                                                      ui::TargetAction action) {
  auto control = CHMVerticalSizeClassSegmentedControl::init();
  control->setMomentary(true);
  for (std::size_t i = 0; i < images.size(); ++i) control->insertSegmentWithImage(ui::Image::systemImageNamed(images[i]), i);
  control->addTarget(std::move(action), ui::ControlEventValueChanged);
  return control;
}

}  // namespace

// --- controls and bars

void CHMPageViewController::buildSearchControl() {
  auto self = sharedAs<CHMPageViewController>();
  // Both segments go to the same `search` action; their enabled state is set later by
  // `updateBarButtonItemsStates`.
  searchSegControl_ = momentaryControl({"text.magnifyingglass", "doc.text.magnifyingglass"},
                                       ui::TargetAction::member(self, &CHMPageViewController::search));
  searchItem_ = ui::BarButtonItem::initWithCustomView(searchSegControl_);
  navigationItem()->setRightBarButtonItem(searchItem_);
}

// Rebuilt on every content-size-category change, but the segmented controls and their bar items
// are created only once and then reused. Only their segment widths and the item width are
// recomputed, so enabled states set on the controls carry over a rebuild.
std::vector<std::shared_ptr<ui::BarButtonItem>> CHMPageViewController::makeToolbarItems() {
  auto self = sharedAs<CHMPageViewController>();
  bool regular = traitCollection().horizontalSizeClass == ui::UserInterfaceSizeClass::Regular;
  // Per-segment width: 56 points when the horizontal size class is Regular, otherwise 48.
  double segmentWidth = regular ? 56 : 48;
  auto sized = [segmentWidth](const std::shared_ptr<CHMVerticalSizeClassSegmentedControl>& control,
                              std::shared_ptr<ui::BarButtonItem>& item) {
    for (std::size_t i = 0; i < control->numberOfSegments(); ++i) control->setWidth(segmentWidth, i);
    if (!item) item = ui::BarButtonItem::initWithCustomView(control);
    // The item is as wide as all its segments together. For a compact layout that gives
    // back/forward 2 × 48 = 96 and the three page-navigation segments 3 × 48 = 144.
    item->setWidth(control->widthForSegmentAtIndex(0) * static_cast<double>(control->numberOfSegments()));
  };
  // Lazy creation keeps the same control across rebuilds, so its target is added only once.
  if (!backForwardSegControl_) {
    backForwardSegControl_ = momentaryControl({"chevron.backward", "chevron.forward"},
                                              ui::TargetAction::member(self, &CHMPageViewController::backForwardControlAction));
  }
  sized(backForwardSegControl_, backForwardItem_);
  if (!pageNavSegControl_) {
    pageNavSegControl_ = momentaryControl({"chevron.up", "list.bullet.indent", "chevron.down"},
                                          ui::TargetAction::member(self, &CHMPageViewController::tocNavControlAction));
  }
  sized(pageNavSegControl_, pageNavItem_);

  auto options = ui::BarButtonItem::initWithImage(ui::Image::systemImageNamed("textformat.size"), ui::BarButtonItemStyle::Plain,
                                                  ui::TargetAction::member(self, &CHMPageViewController::showReadingOptions));
  auto more = ui::BarButtonItem::initWithBarButtonSystemItem(ui::BarButtonSystemItem::Action,
                                                             ui::TargetAction::member(self, &CHMPageViewController::showMoreActions));
  auto flexible = ui::BarButtonItem::flexibleSpaceItem();
  // A single fixed-space item is placed twice in each returned array: 44 points wide in the
  // regular layout, 12 in the compact one.
  auto fixed = ui::BarButtonItem::fixedSpaceItem(regular ? 44 : 12);
  if (regular) return {backForwardItem_, flexible, pageNavItem_, fixed, options, fixed, more};
  // The compact layout interleaves flexible spaces so that the four groups spread across the
  // narrower toolbar.
  return {backForwardItem_, fixed, flexible, pageNavItem_, fixed, flexible, options, flexible, more};
}

void CHMPageViewController::updateBarButtonItemsStates(bool enabled) {
  // Back and forward follow the web view's history and ignore `enabled`. Page navigation also
  // needs at least one page: with 5 pages at index 0, up is off and contents and down are on; at
  // index 4, down is off because 4 < 4 fails.
  std::int64_t pages = numberOfPagesInWebPageViewController(*this);
  bool withPages = enabled && pages >= 1;
  if (backForwardSegControl_ && chmWebView_) {
    backForwardSegControl_->setEnabled(chmWebView_->canGoBack(), 0);
    backForwardSegControl_->setEnabled(chmWebView_->canGoForward(), 1);
  }
  if (pageNavSegControl_) {
    pageNavSegControl_->setEnabled(withPages && currentPageIndex() > 0, 0);
    pageNavSegControl_->setEnabled(withPages, 1);
    pageNavSegControl_->setEnabled(withPages && currentPageIndex() < pages - 1, 2);
  }
  if (searchSegControl_) {
    for (std::size_t i = 0; i < searchSegControl_->numberOfSegments(); ++i) searchSegControl_->setEnabled(enabled, i);
  }
  // Every toolbar item, including the two segmented-control items, takes the plain `enabled` flag
  // after the per-segment states above are set.
  for (const auto& item : toolbarItems()) item->setEnabled(enabled);
}

void CHMPageViewController::tocNavControlAction(const std::shared_ptr<ui::ModelObject>&) {
  // Cases follow the image order given at creation: 0 up, 1 contents list, 2 down. The default
  // case ignores any other index, such as none selected.
  switch (pageNavSegControl_->selectedSegmentIndex()) {
    case 0: loadPreviousPage(); break;
    case 1: openTOC(pageNavSegControl_); break;
    case 2: loadNextPage(); break;
    default: break;
  }
}

// The history flags of the web view are read again 0.1 s after going back or forward, because
// right after the call they may not reflect the move yet. The weak capture lets the controller go
// away before the delayed check runs.
void CHMPageViewController::backForwardControlAction(const std::shared_ptr<ui::ModelObject>&) {
  if (!chmWebView_) return;
  if (backForwardSegControl_->selectedSegmentIndex() == 0) chmWebView_->goBack();
  else if (backForwardSegControl_->selectedSegmentIndex() == 1) chmWebView_->goForward();
  std::weak_ptr<CHMPageViewController> weak = sharedAs<CHMPageViewController>();
  dispatch::RunLoop::main().schedule(0.1, [weak] {
    auto self = weak.lock();
    if (!self || !self->chmWebView_) return;
    self->backForwardSegControl_->setEnabled(self->chmWebView_->canGoBack(), 0);
    self->backForwardSegControl_->setEnabled(self->chmWebView_->canGoForward(), 1);
  });
}

// --- chapters and contents entries

bool CHMPageViewController::turnToChapterNeedingUnpacking(std::int64_t index) {
  // Returns true when the caller must not do the base-class turn: there is no page at the index,
  // no request for it, or the chapter needs MHT unpacking and this method has started that load
  // itself. Returns false only for an existing chapter that needs no unpacking.
  if (!hasPageAtIndex(index)) return true;  // past either end of the spine: nothing to turn to
  auto request = webPageViewControllerURLRequestForIndex(*this, index);
  if (!request) return true;
  if (!needsMHTUnpacking(request->path())) return false;
  loadPageAtIndex(index);
  return true;
}

void CHMPageViewController::loadNextPage() {
  // For example, at index 3 this checks index 4 and falls back to the base class's next-page load
  // only when index 4 is an ordinary chapter.
  if (!turnToChapterNeedingUnpacking(currentPageIndex() + 1)) WPJWebPageViewController::loadNextPage();
}

void CHMPageViewController::loadPreviousPage() {
  if (!turnToChapterNeedingUnpacking(currentPageIndex() - 1)) WPJWebPageViewController::loadPreviousPage();
}

// An entry without a path is ignored. `pageRequest_` is stored before the spine lookup. When the
// URL is not in the spine, the index is -1 and the entry's own title is shown; otherwise the spine
// page's title is shown.
void CHMPageViewController::loadPageForTOCItem(const CHMTOCItem& item) {
  if (!document_ || !item.path()) return;
  pageRequest_ = document_->protocolURLForTOCItem(item);
  std::int64_t index = spineIndexForURL(*pageRequest_);
  std::string title = index == -1 ? item.title().value_or("") : webViewPageControllerTitleForIndex(*this, index).value_or("");
  loadRequestActivityIndicatorTitle(*pageRequest_, title);
  setCurrentPageIndex(index);
}

std::int64_t CHMPageViewController::spineIndexForURL(const base::URL& url) {
  // With no document or no spine this returns -1, the same sentinel that marks a URL outside the
  // spine.
  if (!document_ || !document_->spine()) return -1;
  return document_->spineIndexForPageURL(url);
}

bool CHMPageViewController::isCurrentPage(const base::URL& url) const {
  // Both sides drop the fragment, so the same page at another anchor still counts as current; with
  // no web view or no shown URL the answer is false.
  auto shown = chmWebView_ ? wpj_URLStringWithoutFragment(*chmWebView_) : std::nullopt;
  return shown && wpj_absoluteStringWithoutFragment(url) == *shown;
}

// Title priority: the contents entry for the page, then the page's own `document.title` read by
// script, else nothing. An off-spine page (index -1) is matched by its path with fragment; a spine
// page is matched by its spine path, after a bounds check on the index.
std::optional<std::string> CHMPageViewController::pageTitle() {
  if (!document_ || !chmWebView_) return std::nullopt;
  std::shared_ptr<CHMTOCItem> item;
  std::int64_t index = currentPageIndex();
  if (index == -1) {
    if (auto path = wpj_URLPathWithFragment(*chmWebView_)) item = document_->TOCItemAtRelativePath(*path);
  } else if (const auto& spine = document_->spine(); spine && index >= 0 && index < static_cast<std::int64_t>(spine->size())) {
    if (const auto& map = document_->tableOfContentsPathItemMap()) {
      auto it = map->find((*spine)[index]);
      if (it != map->end()) item = it->second;
    }
  }
  if (item && item->title()) return item->title();
  auto answer = evalJavaScript(*chmWebView_, "document.title");
  if (answer && answer->string()) return *answer->string();
  return std::nullopt;
}

// --- appearance

void CHMPageViewController::updateAppearance() {
  // Before the view is loaded the views coloured below may not exist yet, so nothing is changed.
  if (!isViewLoaded()) return;
  bool dark = isDark();
  ui::Color background = dark ? darkBackgroundColor() : ui::Color::whiteColor();
  applyBarColors(background, dark ? std::optional<ui::Color>(darkTintColor()) : std::nullopt);
  view()->setBackgroundColor(background);
  // The pulling view is optional and only coloured when present.
  if (pullingView()) pullingView()->setBackgroundColor(background);
  statusBarBgView_->setBackgroundColor(background);
  if (auto slider = scrollIndicator()) {
    // Light appearance uses translucent greys for the scroll indicator: the thumb at alpha 0.75
    // and the track at 0.5.
    slider->setThumbColor(dark ? ui::Color::grayColor() : ui::Color::darkGrayColor().colorWithAlphaComponent(0.75));
    slider->setTrackColor(dark ? ui::Color::darkGrayColor() : ui::Color::lightGrayColor().colorWithAlphaComponent(0.5));
  }
  ui::Color text = dark ? darkTintColor() : ui::Color::blackColor();
  titleView_->textLabel()->setTextColor(text);
  titleView_->detailTextLabel()->setTextColor(text);
}

// The desktop has no status bar: the view above the page covers nothing.
void CHMPageViewController::updateStatusBarBgFrame() {
  if (statusBarBgView_) statusBarBgView_->setFrame({});
}

void CHMPageViewController::viewWillAppear(bool animated) {
  WPJWebPageViewController::viewWillAppear(animated);
  updateAppearance();
}

void CHMPageViewController::viewDidAppear(bool animated) {
  WPJWebPageViewController::viewDidAppear(animated);
  // The override is applied here rather than in `viewWillAppear` because the view's window is
  // looked up and may be absent before the view appears.
  if (auto window = view()->window()) window->setOverrideUserInterfaceStyle(preferredInterfaceStyle());
  updateStatusBarBgFrame();
  givePageTheKeyboard();
}

void CHMPageViewController::viewWillDisappear(bool animated) {
  WPJWebPageViewController::viewWillDisappear(animated);
  // Leaving the screen stores the reading position while the page is still loaded.
  saveLastReadPosition();
}

void CHMPageViewController::traitCollectionDidChange(const std::optional<ui::TraitCollection>& previous) {
  WPJWebPageViewController::traitCollectionDidChange(previous);
  if (!isViewLoaded()) return;
  ui::TraitCollection now = traitCollection();
  updateAppearance();
  updateStatusBarBgFrame();
  // The first traits delivered count as a change: the style was built before the screen was shown.
  bool sizeChanged = !previous || previous->preferredContentSizeCategory != now.preferredContentSizeCategory;
  // The document CSS depends on the content size category and on light or dark, so either change
  // restyles the page.
  if (sizeChanged || previous->userInterfaceStyle != now.userInterfaceStyle) updateDocumentCSS();
  if (sizeChanged) {
    // The toolbar is rebuilt and the viewport updated only when the content size category changed
    // or on the first traits delivered.
    setToolbarItems(makeToolbarItems(), false);
    updateViewPort();
  }
}

// --- preferences, encodings and the program's life

void CHMPageViewController::handleNotifications() {
  // Observers capture the controller weakly, so they never keep it alive. The observer list is
  // tied to removal on dealloc.
  std::weak_ptr<CHMPageViewController> weak = sharedAs<CHMPageViewController>();
  // Binds a notification name to a member function pointer, called on the controller only while it
  // still exists.
  auto on = [this, weak](const char* name, void (CHMPageViewController::*react)(const base::Notification&)) {
    addDeallocRemovalObserverForName(observers_, name, [weak, react](const base::Notification& notification) {
      if (auto self = weak.lock()) ((*self).*react)(notification);
    });
  };
  on(CHMPreferencesDidChangeNotification, &CHMPageViewController::preferencesDidChange);
  on(kEncodingDidChangeNotification, &CHMPageViewController::encodingDidChange);
  // Going to the background and quitting both store the reading position, since
  // `viewWillDisappear` may not run in those cases.
  for (const char* name : {ui::UIApplicationDidEnterBackgroundNotification, ui::UIApplicationWillTerminateNotification}) {
    addDeallocRemovalObserverForName(observers_, name, [weak](const base::Notification&) {
      if (auto self = weak.lock()) self->saveLastReadPosition();
    });
  }
}

void CHMPageViewController::preferencesDidChange(const base::Notification& notification) {
  auto entry = notification.userInfo.find(CHMPreferencesUserInfoKey);
  // A missing or non-string key becomes the empty string, which matches no branch, but the CSS is
  // still updated at the end.
  std::string key = entry != notification.userInfo.end() && entry->second.string() ? *entry->second.string() : "";
  if (key == "userInterfaceStyle") {
    if (isViewLoaded()) {
      if (auto window = view()->window()) window->setOverrideUserInterfaceStyle(preferredInterfaceStyle());
    }
    updateAppearance();
  } else if (key == "extraFormattingEnabled") {
    auto value = notification.userInfo.find(CHMPreferencesUserInfoObjectValue);
    // A missing or non-boolean value counts as disabled.
    bool enabled = value != notification.userInfo.end() && value->second.boolean().value_or(false);
    if (document_) document_->setExtraTextFormatEnabled(enabled);
    // (Multiple touch, which the phone switches with it, is not the desktop's.)
    if (chmWebView_) chmWebView_->reload();
  } else if (key == "pageMargins" || key == "fontSizeFollowsSystem" || key == "fontSize") {
    updateViewPort();
  }
  // Reached for every preference change, whatever the key.
  updateDocumentCSS();
}

void CHMPageViewController::encodingDidChange(const base::Notification& notification) {
  if (!document_ || !notification.payload) return;
  // The record takes the title read again (its section name follows).
  CHMReaderState::applyUserTextEncoding(*document_, *std::static_pointer_cast<std::int64_t>(notification.payload));
  // The title is read again after the encoding is applied, since it is decoded with it.
  if (titleView_) titleView_->detailTextLabel()->setText(document_->title().value_or(""));
  if (chmWebView_) chmWebView_->reload();
}

void CHMPageViewController::updateDocumentCSS() {
  // Does nothing while extra formatting is off. Otherwise the CSS is stored on the document and
  // also pushed into the current page's style element through the page script, trimmed of
  // surrounding whitespace.
  if (!CHMPreferences().isExtraFormattingEnabled() || !document_) return;
  std::string css = extraCSS();
  document_->setExtraCSS(css);
  if (chmWebView_) {
    chmWebView_->evaluateJavaScript(web::scriptCall("WPJ.setStyleText", {kUserStyleElementID, base::trimmingWhitespaceAndNewlines(css)}));
  }
}

void CHMPageViewController::updateViewPort() {
  if (chmWebView_) chmWebView_->updateViewPort();
}

// --- the reading position

void CHMPageViewController::saveLastReadPosition() {
  if (!document_ || !chmWebView_) return;
  // A book without a record has nowhere to keep the place: the page is not asked.
  if (!CHMReaderState::existingFile(*document_)) return;
  // The page script reports the first element in the viewport as a dictionary; a missing or
  // non-dictionary answer, or one that does not convert to a position, stores nothing.
  auto answer = evalJavaScript(*chmWebView_, web::scriptCall("WPJWebViewAnnotator.getFirstElementInfoInViewPort"));
  if (!answer || !answer->dictionary()) return;
  auto position = wpj_initWithDictionary<CHMReadPosition>(*answer->dictionary());
  if (!position) return;
  std::optional<std::string> path = wpj_URLPath(*chmWebView_);
  auto context = WPJFMDataCenter::sharedCenter()->mainManagedObjectContext();
  // Runs synchronously on the main context, so the by-reference captures remain valid. The record
  // is looked up again inside the block and skipped if it was deleted meanwhile.
  context->performAndWait([&] {
    auto record = CHMReaderState::existingFile(*document_);
    if (!record || record->isDeleted()) return;
    position->setPagePath(path);
    // Index -1 marks a position saved by page path; `restoreLastReadPosition` then matches on the
    // path instead of the spine index.
    position->setPageIndex(-1);
    record->setLastReadPosition(position);
    context->save();  // a failed save is ignored
  });
}

void CHMPageViewController::restoreLastReadPosition() {
  if (!document_ || !chmWebView_) return;
  auto record = CHMReaderState::existingFile(*document_);
  auto position = record ? record->lastReadPosition() : nullptr;
  if (!position) return;
  // Restoring happens only on the page the position was saved from: a path-based position (index
  // -1) compares paths, any other compares the current spine index. On a mismatch nothing is done.
  if (position->pageIndex() == -1) {
    if (wpj_URLPath(*chmWebView_) != position->pagePath()) return;
  } else if (currentPageIndex() != position->pageIndex()) {
    return;
  }
  chmWebView_->evaluateJavaScript(web::scriptCall("WPJWebViewAnnotator.restorePosition", {wpj_dictionaryRepresentation(*position)}));
}

// --- the navigation stack's bars

void CHMPageViewController::setBarsHidden(bool hidden, bool animated) {
  auto stack = navigationController();
  if (!stack) return;
  stack->setNavigationBarHidden(hidden, animated);
  stack->setToolbarHidden(hidden, animated);
  // Hiding on swipe is turned on only while the bars are shown, and turned off once both are
  // hidden.
  stack->setHidesBarsOnSwipe(!hidden);
}

void CHMPageViewController::showNavigationBar() {
  // Only the navigation bar is revealed, animated; the toolbar's state is left as it is.
  if (auto stack = navigationController()) stack->setNavigationBarHidden(false, true);
}

void CHMPageViewController::applyBarColors(const ui::Color& background, const std::optional<ui::Color>& tint) {
  auto own = navigationController();
  if (!own) return;
  // The same opaque appearance is set as both standard and scroll-edge, so the bar looks the same
  // at the scroll edge. A nullopt tint, as used in light appearance, is passed through to both
  // bars and the toolbar.
  ui::BarAppearance appearance = ui::BarAppearance::withOpaqueBackground();
  appearance.backgroundColor = background;
  // The screen's own stack, and the one that holds it when the split view shows one column.
  for (const auto& stack : {own, own->navigationController()}) {
    if (!stack) continue;
    const auto& bar = stack->navigationBar();
    bar->setStandardAppearance(appearance);
    bar->setScrollEdgeAppearance(appearance);
    bar->setTintColor(tint);
  }
  // The toolbar is coloured only on the screen's own stack, not on the outer one.
  const auto& toolbar = own->toolbar();
  toolbar->setStandardAppearance(appearance);
  toolbar->setBarTintColor(background);
  toolbar->setTintColor(tint);
}
