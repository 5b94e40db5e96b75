/*
 * Loads the resource bundle once, on first use, and looks strings up in it.
 */
#include "filelib/wpjfm_resources.h"

#include "platform/base/localized_strings.h"

const base::Bundle& WPJFMResourcesBundle() {
  static const base::Bundle bundle(base::Bundle::mainBundle().resourcePath() / "WPJFMResources.bundle");
  return bundle;
}

std::string WPJFMLocalizedString(std::string_view key) { return base::localizedString(WPJFMResourcesBundle(), key); }
