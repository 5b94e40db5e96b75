#pragma once
// The page view: loads URLs (custom schemes through their handlers), tells its navigation delegate,
// runs scripts, and mirrors the page's scrolling in its scroll view model. The engine does the work.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/edit_menu_interaction.h"
#include "platform/ui/find_interaction.h"
#include "platform/ui/menu.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view.h"
#include "platform/web/navigation.h"
#include "platform/web/page_scroll_view.h"
#include "platform/web/url_scheme_task.h"
#include "platform/web/web_engine.h"

namespace web {

using WebEngineFactory = std::function<std::unique_ptr<WebEngine>()>;

class WebView : public ui::View, private WebEngineHost {
 public:
  // The engine made by the process's factory: the program installs the real engine's at start-up
  // (platform/gtk), tests install theirs. Making a view with no factory installed is a programming
  // error.
  static std::shared_ptr<WebView> initWithFrame(ui::Rect frame);
  static std::shared_ptr<WebView> initWithFrame(ui::Rect frame, std::unique_ptr<WebEngine> engine);
  static void setDefaultEngineFactory(WebEngineFactory factory);
  static std::unique_ptr<WebEngine> makeDefaultEngine();

  WebView(ui::Rect frame, std::unique_ptr<WebEngine> engine);
  ~WebView() override;

  WebEngine& engine() { return *engine_; }
  const std::shared_ptr<PageScrollView>& scrollView() const { return scrollView_; }

  // The handler is held weakly (a view that serves its own scheme would otherwise keep itself alive).
  void setURLSchemeHandler(std::weak_ptr<URLSchemeHandler> handler, const std::string& scheme);

  std::shared_ptr<NavigationDelegate> navigationDelegate() const { return navigationDelegate_.lock(); }
  void setNavigationDelegate(std::weak_ptr<NavigationDelegate> delegate) { navigationDelegate_ = std::move(delegate); }

  void setFrame(ui::Rect frame) override;

  void loadRequest(const base::URL& url) { engine_->loadRequest(url); }
  void loadHTMLStringBaseURL(const std::string& html, const base::URL& baseURL) { engine_->loadHTMLString(html, baseURL); }
  void reload() { engine_->reload(); }
  void goBack() { engine_->goBack(); }
  void goForward() { engine_->goForward(); }
  bool canGoBack() const { return engine_->canGoBack(); }
  bool canGoForward() const { return engine_->canGoForward(); }
  bool isLoading() const { return engine_->isLoading(); }
  std::optional<base::URL> URL() const { return engine_->URL(); }

  void evaluateJavaScript(const std::string& script, ScriptCompletion completion = nullptr);
  // The view serves a new document from here on as a freshly made view would: nothing of what it
  // showed before stays reachable (history, find, selection menu, zoom, scroll place, pending script
  // answers). Cheaper than a new view, whose engine has to start up.
  void startAfresh();
  // Counts the pages this view has lost: each load that committed, each end of the web process that
  // ran the page and each fresh start. A script is answered only by the page it was sent to, so a
  // waiter whose count moved on waits in vain.
  std::uint64_t pageGeneration() const { return pageGeneration_; }

  ui::EdgeInsets minimumViewportInset() const { return minimumViewportInset_; }
  ui::EdgeInsets maximumViewportInset() const { return maximumViewportInset_; }
  void setMinimumViewportInsetMaximumViewportInset(ui::EdgeInsets minimum, ui::EdgeInsets maximum);

  void findString(const std::string& text, bool backwards, std::function<void(bool)> completion);
  // Whether the user may search the page (the desktop's find bar); off until asked for. While on, the
  // view holds its find interaction, which searches the page, and answers the action "find:".
  bool isFindInteractionEnabled() const { return findInteractionEnabled_; }
  void setFindInteractionEnabled(bool enabled);
  const std::shared_ptr<ui::FindInteraction>& findInteraction() const { return findInteraction_; }

  // The edit menu over the page's selection, as the presenter shows it: the platform's standard edit
  // menu (Copy) built first, then changed by buildMenuWithBuilder.
  std::shared_ptr<ui::Menu> selectionMenu();
  // Shows selectionMenu() at the selection the user made in the page, until it goes; none before.
  const std::shared_ptr<ui::EditMenuInteraction>& selectionMenuInteraction() const { return selectionMenuInteraction_; }
  // Subclasses add their own menus here; the platform's are in the builder already.
  virtual void buildMenuWithBuilder(ui::MenuBuilder& builder) {}
  void printToPDF(const std::filesystem::path& file, std::function<void(bool)> completion);

  std::string className() const override { return "WKWebView"; }
  // The page takes the keys: scrolling, turning at its ends, find.
  bool canBecomeFirstResponder() const override { return true; }

 private:
  bool startSchemeTask(const std::shared_ptr<URLSchemeTask>& task) override;
  void stopSchemeTask(const std::shared_ptr<URLSchemeTask>& task) override;
  void decidePolicy(const NavigationAction& action, std::function<void(NavigationActionPolicy)> handler) override;
  void engineDidStartLoad() override;
  void engineDidFinishLoad() override;
  void engineDidFailLoad(const base::Error& error) override;
  void engineDidCommitLoad() override { ++pageGeneration_; }
  void engineWebProcessDidTerminate() override { ++pageGeneration_; }
  void engineDidScroll(ui::Point offset, ui::Size contentSize) override;
  void engineDidScrollPastEdge(double deltaY) override;
  void engineScrollGestureDidBegin() override;
  void engineScrollGestureDidEnd() override;
  void engineDidPageStepPastEdge(double deltaY) override;
  void engineSelectionDidChange(std::optional<ui::Rect> rect) override;

  std::shared_ptr<URLSchemeHandler> handlerForScheme(const std::string& scheme) const;

  std::unique_ptr<WebEngine> engine_;
  std::shared_ptr<PageScrollView> scrollView_;
  std::map<std::string, std::weak_ptr<URLSchemeHandler>> schemeHandlers_;
  std::weak_ptr<NavigationDelegate> navigationDelegate_;
  ui::EdgeInsets minimumViewportInset_, maximumViewportInset_;
  std::uint64_t pageGeneration_ = 0;
  bool findInteractionEnabled_ = false;
  std::shared_ptr<ui::FindInteraction> findInteraction_;
  struct SelectionMenuDelegate;
  std::shared_ptr<SelectionMenuDelegate> selectionMenuDelegate_;
  std::shared_ptr<ui::EditMenuInteraction> selectionMenuInteraction_;
};

}  // namespace web
