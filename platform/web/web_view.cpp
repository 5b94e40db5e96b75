/*
 * Implements WebView by passing its calls to the engine it owns and by acting as that engine's
 * host. Engine reports come back through the private WebEngineHost overrides. Scheme requests go
 * to the handler registered for the URL's scheme. Load and policy events go to the navigation
 * delegate if it is still alive. Page scrolls and overscroll go to the PageScrollView model, which
 * sends program moves back to the engine through scrollPageTo. The find interaction and the
 * selection menu are made on first need and hold the view only weakly. pageGeneration_ counts the
 * pages lost, so answers to scripts sent to an old page can be told apart.
 */
#include "platform/web/web_view.h"

#include "platform/base/error.h"
#include "platform/ui/pasteboard.h"

namespace web {

namespace {

// A function-local static exists from its first use, whatever order other files' statics are set
// up in.
WebEngineFactory& defaultFactory() {
  static WebEngineFactory factory;
  return factory;
}

}  // namespace

void WebView::setDefaultEngineFactory(WebEngineFactory factory) { defaultFactory() = std::move(factory); }

std::unique_ptr<WebEngine> WebView::makeDefaultEngine() {
  // With no factory installed this throws, so an empty std::function is never called.
  if (!defaultFactory()) {
    throw base::Exception("NSInternalInconsistencyException", "No web engine installed: set a default engine factory");
  }
  return defaultFactory()();
}

std::shared_ptr<WebView> WebView::initWithFrame(ui::Rect frame) { return initWithFrame(frame, makeDefaultEngine()); }

std::shared_ptr<WebView> WebView::initWithFrame(ui::Rect frame, std::unique_ptr<WebEngine> engine) {
  return std::make_shared<WebView>(frame, std::move(engine));
}

WebView::WebView(ui::Rect frame, std::unique_ptr<WebEngine> engine) : ui::View(frame), engine_(std::move(engine)) {
  // Moves the program makes on the scroll view model reach the engine as page scrolls. engine_ is
  // already set by the initialiser list when this runs.
  scrollView_ = std::make_shared<PageScrollView>([this](ui::Point offset) { engine_->scrollPageTo(offset); });
  scrollView_->setFrame({{0, 0}, frame.size});
  // attach comes before any other engine call, as WebEngine requires. From here on the engine may
  // report back through this view's host overrides.
  engine_->attach(*this);
  engine_->setFrame(frame);
}

WebView::~WebView() = default;

void WebView::setURLSchemeHandler(std::weak_ptr<URLSchemeHandler> handler, const std::string& scheme) {
  // Registering a scheme again replaces its handler and registers the scheme with the engine once
  // more.
  schemeHandlers_[scheme] = std::move(handler);
  engine_->registerURLScheme(scheme);
}

std::shared_ptr<URLSchemeHandler> WebView::handlerForScheme(const std::string& scheme) const {
  auto it = schemeHandlers_.find(scheme);
  // A handler that has since been destroyed counts as none, so startSchemeTask reports that scheme
  // as unserved.
  return it == schemeHandlers_.end() ? nullptr : it->second.lock();
}

void WebView::setFrame(ui::Rect frame) {
  ui::View::setFrame(frame);
  // The scroll view keeps its own origin and takes only the new size.
  scrollView_->setFrame({scrollView_->frame().origin, frame.size});
  engine_->setFrame(frame);
}

void WebView::evaluateJavaScript(const std::string& script, ScriptCompletion completion) {
  // An empty completion is swapped for one that does nothing, so the engine can always call what
  // it receives.
  engine_->evaluateJavaScript(script, completion ? std::move(completion) : [](std::optional<base::Value>) {});
}

void WebView::startAfresh() {
  engine_->startAfresh();
  // The count moves after the engine has dropped the old page, so anyone waiting on a script sees
  // a different number from the one it recorded.
  ++pageGeneration_;  // the old page's answers go unheard
  if (findInteraction_) {
    findInteraction_->dismissFindNavigator();
    findInteraction_->setSearchText("");
  }
  // The find bar loses its text and the selection menu closes. Then the scroll model drops its
  // content size and returns to the top inset.
  if (selectionMenuInteraction_) selectionMenuInteraction_->dismissMenu();
  scrollView_->startAfresh();
}

void WebView::setMinimumViewportInsetMaximumViewportInset(ui::EdgeInsets minimum, ui::EdgeInsets maximum) {
  minimumViewportInset_ = minimum;
  maximumViewportInset_ = maximum;
  engine_->setViewportInsets(minimum, maximum);
}

void WebView::findString(const std::string& text, bool backwards, std::function<void(bool)> completion) {
  engine_->findString(text, backwards, std::move(completion));
}

void WebView::setFindInteractionEnabled(bool enabled) {
  if (enabled && !findInteraction_) {
    // The closures hold the view weakly, because the view owns the interaction. A closure whose
    // view is gone does nothing, and its completion is not called.
    std::weak_ptr<WebView> weak = sharedAs<WebView>();
    ui::FindInteraction::Finder finder;
    finder.search = [weak](const std::string& text, ui::FindInteraction::Completion done) {
      // A new search always runs forwards from the page's start. The direction only counts for
      // findNext.
      if (auto self = weak.lock()) self->engine_->findString(text, false, std::move(done));
    };
    finder.move = [weak](bool backwards, ui::FindInteraction::Completion done) {
      if (auto self = weak.lock()) self->engine_->findNext(backwards, std::move(done));
    };
    finder.finish = [weak] {
      if (auto self = weak.lock()) self->engine_->finishFind();
    };
    findInteraction_ = ui::FindInteraction::initWithFinder(std::move(finder));
    addInteraction(findInteraction_);
    // The find command of the keyboard (Ctrl+F) shows the navigator.
    setActionHandler("find:", [weak](const std::shared_ptr<ui::ModelObject>&) {
      if (auto self = weak.lock(); self && self->findInteraction_)
        self->findInteraction_->presentFindNavigatorShowingReplace(false);
    });
  } else if (!enabled && findInteraction_) {
    // The navigator is dismissed before the interaction is removed, and the find: handler
    // installed when enabling is cleared.
    findInteraction_->dismissFindNavigator();
    removeInteraction(findInteraction_);
    findInteraction_.reset();
    setActionHandler("find:", nullptr);
  }
  // The flag is stored on every call, whether or not an interaction was made or removed.
  setProperty(findInteractionEnabled_, enabled, "findInteractionEnabled");
}

std::shared_ptr<ui::Menu> WebView::selectionMenu() {
  std::weak_ptr<WebView> weak = sharedAs<WebView>();
  auto copy = ui::Action::actionWithTitle("Copy", "doc.on.doc", "copy", [weak](const std::shared_ptr<ui::Action>&) {
    auto self = weak.lock();
    if (!self) return;
    // The selection's text is read from the page later. An empty answer, or one that is not a
    // string, leaves the pasteboard as it was.
    self->evaluateJavaScript("window.getSelection().toString()", [](std::optional<base::Value> text) {
      if (text && text->string() && !text->string()->empty()) ui::Pasteboard::generalPasteboard()->setString(*text->string());
    });
  });
  auto edit = ui::Menu::menuWithTitle("", "", ui::kMenuIdentifierStandardEdit, ui::MenuOptionsDisplayInline, {copy});
  // The root already holds the standard edit menu with Copy before a subclass gets the builder.
  ui::MenuBuilder builder(ui::Menu::menuWithTitle("", "", "", ui::MenuOptionsNone, {edit}));
  buildMenuWithBuilder(builder);
  return builder.menu();
}

// The selection menu's delegate: the view's menu, pointing at the selection's rectangle.
struct WebView::SelectionMenuDelegate : ui::EditMenuInteractionDelegate {
  std::weak_ptr<WebView> view;
  ui::Rect selection;

  std::shared_ptr<ui::Menu> editMenuInteractionMenuForConfiguration(
      ui::EditMenuInteraction&, const ui::EditMenuConfiguration&, const std::vector<std::shared_ptr<ui::MenuElement>>&) override {
    auto shown = view.lock();
    // The menu is built anew each time it is shown, so buildMenuWithBuilder runs each time. A view
    // that is gone gives no menu.
    return shown ? shown->selectionMenu() : nullptr;
  }
  std::optional<ui::Rect> editMenuInteractionTargetRectForConfiguration(ui::EditMenuInteraction&,
                                                                        const ui::EditMenuConfiguration&) override {
    // This is the rectangle stored by the last engineSelectionDidChange that had one.
    return selection;
  }
};

void WebView::engineSelectionDidChange(std::optional<ui::Rect> rect) {
  // No rectangle means the selection went. The menu closes, and the interaction is kept for the
  // next selection.
  if (!rect) {
    if (selectionMenuInteraction_) selectionMenuInteraction_->dismissMenu();
    return;
  }
  // The delegate and the interaction are made on the first selection and then reused. The delegate
  // holds the view weakly.
  if (!selectionMenuInteraction_) {
    selectionMenuDelegate_ = std::make_shared<SelectionMenuDelegate>();
    selectionMenuDelegate_->view = sharedAs<WebView>();
    selectionMenuInteraction_ = ui::EditMenuInteraction::initWithDelegate(selectionMenuDelegate_);
    addInteraction(selectionMenuInteraction_);
  }
  selectionMenuDelegate_->selection = *rect;
  // The source point is the middle of the selection's top edge: a rectangle at (100, 40) of size
  // 60×20 gives (130, 40).
  selectionMenuInteraction_->presentEditMenuWithConfiguration(ui::EditMenuConfiguration::configurationWithIdentifierSourcePoint(
      "selection", {rect->origin.x + rect->size.width / 2, rect->origin.y}));
}

void WebView::printToPDF(const std::filesystem::path& file, std::function<void(bool)> completion) {
  engine_->printToPDF(file, std::move(completion));
}

bool WebView::startSchemeTask(const std::shared_ptr<URLSchemeTask>& task) {
  auto handler = handlerForScheme(task->requestURL().scheme());
  // False tells the engine that no live handler serves this scheme.
  if (!handler) return false;
  handler->startURLSchemeTask(*this, task);
  return true;
}

void WebView::stopSchemeTask(const std::shared_ptr<URLSchemeTask>& task) {
  if (auto handler = handlerForScheme(task->requestURL().scheme())) handler->stopURLSchemeTask(*this, task);
}

void WebView::decidePolicy(const NavigationAction& action, std::function<void(NavigationActionPolicy)> handler) {
  if (auto delegate = navigationDelegate()) {
    delegate->decidePolicyForNavigationAction(*this, action, std::move(handler));
  } else {
    // With no live delegate, every navigation is allowed, just as the delegate's default answer
    // does.
    handler(NavigationActionPolicy::Allow);
  }
}

void WebView::engineDidStartLoad() {
  if (auto delegate = navigationDelegate()) delegate->didStartProvisionalNavigation(*this);
}

void WebView::engineDidFinishLoad() {
  if (auto delegate = navigationDelegate()) delegate->didFinishNavigation(*this);
}

void WebView::engineDidFailLoad(const base::Error& error) {
  if (auto delegate = navigationDelegate()) delegate->didFailNavigation(*this, error);
}

void WebView::engineDidScroll(ui::Point offset, ui::Size contentSize) { scrollView_->pageDidScroll(offset, contentSize); }

// Pulls and page steps past an edge go to the virtual overscroll. While a pull or its bounce-back
// lasts, PageScrollView::setBounds does not scroll the page.
void WebView::engineDidScrollPastEdge(double deltaY) { scrollView_->overscroll().scrollPastEdge(deltaY); }
void WebView::engineScrollGestureDidBegin() { scrollView_->overscroll().gestureBegan(); }
void WebView::engineScrollGestureDidEnd() { scrollView_->overscroll().gestureEnded(); }
void WebView::engineDidPageStepPastEdge(double deltaY) { scrollView_->overscroll().pageStepPastEdge(deltaY); }

}  // namespace web
