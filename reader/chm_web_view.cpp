#include "reader/chm_web_view.h"

#include <algorithm>
#include <filesystem>

#include "engine/chm_document.h"
#include "engine/url_scheme.h"
#include "platform/base/bundle.h"
#include "platform/base/file_helpers.h"
#include "platform/base/path.h"
#include "platform/base/string_encoding.h"
#include "platform/base/strings.h"
#include "platform/ui/font.h"
#include "reader/chm_localized_string.h"
#include "reader/chm_menu_manager.h"
#include "reader/chm_page_view_controller.h"
#include "reader/embeded_asset_manager.h"
#include "reader/external_font_manager.h"
#include "reader/preferences.h"

namespace {

constexpr const char* kFailureText = "Fail to load a non-existent page";

base::Error nonExistentPage(const base::URL& url) {
  return base::Error{web::kURLErrorDomain, 0,
                     {{base::kLocalizedDescriptionKey, CHMLocalizedString(kFailureText)},
                      {web::kURLErrorFailingURLErrorKey, url.absoluteString()}}};
}

std::string charsetName(base::StringEncoding encoding) {
  return base::IANANameOfStringEncoding(encoding).value_or("UTF-8");
}

// Bundle files and font files; a large CJK font collection stays well below this.
constexpr std::uintmax_t kAssetFileLimit = 256u << 20;

// Only the font files the registry knows are served: the query names a local file, and any other
// file (a book, the store, a key) must not reach a page.
std::optional<std::filesystem::path> registeredFontFile(const base::URL& fileURL) {
  if (!fileURL.isFileURL()) return std::nullopt;
  for (const auto& [family, faces] : CHMExternalFontManager::shared()->externalFonts()) {
    for (const auto& face : faces) {
      if (face.fileURL.path() == fileURL.path()) return std::filesystem::path(face.fileURL.path());
    }
  }
  return std::nullopt;
}

// A file of the bundle by its relative path; none for a ".." segment or a path that resolves (through
// links too) outside the bundle.
std::optional<std::filesystem::path> bundleFile(const std::string& urlPath) {
  std::string relative = urlPath.starts_with("/") ? urlPath.substr(1) : urlPath;
  for (const auto& component : base::path::components(relative)) {
    if (component == "..") return std::nullopt;
  }
  std::error_code ec;
  auto root = std::filesystem::canonical(base::Bundle::mainBundle().resourcePath(), ec);
  if (ec) return std::nullopt;
  auto file = std::filesystem::canonical(root / relative, ec);
  if (ec || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  if (rootEnd != root.end()) return std::nullopt;
  return file;
}

struct Answer {
  base::Data bytes;
  std::string MIMEType;
  std::string textEncodingName;
};

std::optional<Answer> bookAnswer(CHMDocument& document, const base::URL& url) {
  std::string path = url.path();
  auto object = document.preparedObjectWithPath(path);
  if (!object) {
    // A name holding "?" or "#" that the page linked without encoding: the raw rest of the URL.
    std::string rest = url.absoluteString().substr(kCHMURLScheme.size() + 3);
    path = rest.substr(std::min(rest.size(), url.percentEncodedHost().size()));
    object = document.preparedObjectWithPath(path);
  }
  if (!object) return std::nullopt;
  // A page is labelled with the encoding its bytes are in (UTF-8 when the engine transcoded it).
  if (document.isHTMLPath(path)) return Answer{std::move(object->data), "text/html", charsetName(object->encoding)};
  if (base::hasSuffix(base::lowercased(path), ".svg")) return Answer{std::move(object->data), "image/svg+xml", "UTF-8"};
  return Answer{std::move(object->data), "application/octet-stream", charsetName(document.detectedTextEncoding())};
}

}  // namespace

std::shared_ptr<CHMWebView> CHMWebView::initWithController(std::weak_ptr<CHMWebViewController> controller) {
  auto view = std::make_shared<CHMWebView>(web::WebView::makeDefaultEngine());
  view->setController(std::move(controller));
  view->setURLSchemeHandler(std::static_pointer_cast<web::URLSchemeHandler>(view), std::string(kCHMURLScheme));
  return view;
}

CHMWebView::CHMWebView(std::unique_ptr<web::WebEngine> engine) : web::WebView({}, std::move(engine)) {}

void CHMWebView::startURLSchemeTask(web::WebView&, const std::shared_ptr<web::URLSchemeTask>& task) {
  const base::URL& url = task->requestURL();
  std::string host = url.host();
  std::optional<Answer> answer;
  if (host == kCHMAssetsHost) {
    if (auto bytes = assetDataForURLResponseWithURL(url)) answer = Answer{std::move(*bytes), "application/octet-stream", "UTF-8"};
  } else if (auto owner = controller()) {
    auto document = owner->document();
    if (document && document->uniqueID() == host) {
      // What the book's vet has not passed yet is answered once its verdict is in: never read here
      // before, and never waited for on the main thread.
      if (const auto& gate = document->readGate(); gate && !gate->isOpenForPath(url.path())) {
        std::weak_ptr<CHMWebView> weak = sharedAs<CHMWebView>();
        gate->whenSettled([weak, task] {
          if (auto self = weak.lock()) self->startURLSchemeTask(*self, task);
        });
        return;
      }
      answer = bookAnswer(*document, url);
    }
  }
  if (!answer) {
    task->didFailWithError(nonExistentPage(url));
    return;
  }
  task->didReceiveResponse({url, answer->MIMEType, static_cast<std::int64_t>(answer->bytes.size()), answer->textEncodingName});
  task->didReceiveData(answer->bytes);
  task->didFinish();
}

std::optional<base::Data> CHMWebView::assetDataForURLResponseWithURL(const base::URL& url) {
  AssetCache& cache = assetCache();
  if (auto hit = cache.objectForKey(url.absoluteString())) return hit;
  std::optional<std::filesystem::path> file;
  if (CHMEmbededAssetManager::isEmbededAssetURL(url)) {
    if (auto fileURL = CHMEmbededAssetManager::fileURLFromAssetURL(url)) file = registeredFontFile(*fileURL);
  } else {
    file = bundleFile(url.path());
  }
  if (!file) return std::nullopt;
  auto bytes = base::files::readWholeFile(*file, kAssetFileLimit);
  if (bytes) cache.setObjectForKey(*bytes, url.absoluteString(), bytes->size());
  return bytes;
}

CHMWebView::AssetCache& CHMWebView::assetCache() {
  static AssetCache cache(32u << 20);
  return cache;
}

void CHMWebView::buildMenuWithBuilder(ui::MenuBuilder& builder) {
  web::WebView::buildMenuWithBuilder(builder);
  auto screen = std::dynamic_pointer_cast<CHMPageViewController>(controller());
  if (!screen) return;
  // A manager for this menu only: the menu's actions keep it as long as the menu lives.
  auto manager = CHMMenuManager::initWithController(screen);
  builder.insertSiblingMenuBeforeMenuForIdentifier(manager->standardMenu(), ui::kMenuIdentifierStandardEdit);
}

void CHMWebView::setFrame(ui::Rect rect) {
  bool widthChanged = rect.size.width != frame().size.width;
  web::WebView::setFrame(rect);
  if (widthChanged) updateViewPort();
}

void CHMWebView::updateViewPort() {
  CHMPreferences preferences;
  double fontSize = preferences.fontSizeFollowsSystem() ? ui::Font::preferredBodyFontSize() : preferences.fontSize();
  setMinimumViewportInsetMaximumViewportInset(
      {}, viewportInsetsForPageMargins(preferences.pageMargins(), frame().size, fontSize));
}

ui::EdgeInsets CHMWebView::viewportInsetsForPageMargins(std::int64_t pageMargins, ui::Size size, double bodyFontSize) {
  auto share = [&](double fraction) {
    return ui::EdgeInsets{size.height * fraction, size.width * fraction, size.height * fraction, size.width * fraction};
  };
  switch (pageMargins) {
    case 0: {
      double side = std::max((size.width - 40 * bodyFontSize) / 2, 16.0);
      return {16, side, 16, side};
    }
    case 2: return share(0.015);
    case 3: return share(0.03);
    case 4: return share(0.06);
    default: return {};
  }
}
