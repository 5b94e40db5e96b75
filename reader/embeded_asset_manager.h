#pragma once
// The URLs under which local files (the user's font files) are served to pages through the app's
// URL scheme: tomelet://devided-assets/embeded-asset/?url=<the file URL, percent-encoded>.
#include <optional>
#include <string>

#include "platform/base/url.h"

class CHMEmbededAssetManager {
 public:
  // The file URL is encoded strictly (only letters, digits and "-._~" stay), so no "&", "'", "(" or
  // ")" of a file name can end the query item or a CSS url() around the asset URL.
  static std::string assetURLStringForFileURL(const base::URL& fileURL);
  // True when the URL's path, without a trailing "/", is "/embeded-asset".
  static bool isEmbededAssetURL(const base::URL& url);
  // The URL in the first query item named "url", decoded; none without one.
  static std::optional<base::URL> fileURLFromAssetURL(const base::URL& url);
};
