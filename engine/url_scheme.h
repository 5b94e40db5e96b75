#pragma once
// The names of the app's URL scheme, in one place. A page of the open book is
// "tomelet://" + the book's encoded identifier + the object path; the program's own files (scripts,
// style sheets, user fonts) are under the assets host.
#include <string>
#include <string_view>

inline constexpr std::string_view kCHMURLScheme = "tomelet";
inline constexpr std::string_view kCHMAssetsHost = "devided-assets";
// Under the assets host: a local file named by the query item "url" (the user's font files).
inline constexpr std::string_view kCHMEmbededAssetPath = "/embeded-asset";
// Navigations to this host, under any other scheme, carry calls from the page script to the app.
inline constexpr std::string_view kCHMScriptCallHost = "jscall-to-webview";
// The host of the URL that stands for no page.
inline constexpr std::string_view kCHMNotFoundHost = "404";

// "tomelet://" + host.
inline std::string CHMURLStringForHost(std::string_view host) {
  return std::string(kCHMURLScheme) + "://" + std::string(host);
}
// The URL of a file under the assets host, by its path relative to the bundle (or "/embeded-asset…").
inline std::string CHMAssetURLString(std::string_view path) {
  return CHMURLStringForHost(kCHMAssetsHost) + (path.starts_with("/") ? "" : "/") + std::string(path);
}
