#pragma once
// Helpers on URLs shared by every subsystem.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/url.h"

// The query's key=value parts with the values percent-decoded; parts without "=" are skipped, and a
// value that cannot be decoded removes its key.
std::map<std::string, std::string> queryDictionary(const base::URL& url);
// The absolute string without "#" and the fragment (an empty fragment counts).
std::string wpj_absoluteStringWithoutFragment(const base::URL& url);
// The decoded path, then "#" and the fragment as written when there is one.
std::string wpj_pathAndFragment(const base::URL& url);

// Relations by standardised path (plain prefix tests: a URL is its own ancestor and descendant).
bool isAncestorOfURL(const base::URL& url, const base::URL& other);
bool isDescendantOfURL(const base::URL& url, const base::URL& other);
bool isParentOfURL(const base::URL& url, const base::URL& other);
bool isChildOfURL(const base::URL& url, const base::URL& other);

// The standardised absolute string relative to the Documents folder's; none for a URL outside it.
std::optional<std::string> relativePathToRootDocumentPath(const base::URL& url);

bool wpj_hasCaseInsensitivePrefix(const base::URL& url, std::string_view prefix);
bool wpj_hasCaseInsensitiveSuffix(const base::URL& url, std::string_view suffix);
