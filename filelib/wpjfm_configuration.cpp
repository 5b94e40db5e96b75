/*
 * Holds the File library's settings in a single function-local static and checks an extension
 * against the accepted format list.
 */
#include "filelib/wpjfm_configuration.h"

#include "platform/base/strings.h"

WPJFMConfiguration& WPJFMConfiguration::sharedConfiguration() {
  static WPJFMConfiguration configuration;
  return configuration;
}

bool WPJFMConfiguration::isSupportedFileFormat(const std::optional<std::string>& extension) const {
  if (!extension) return false;
  if (supportedFileFormats_.empty()) return true;
  for (const std::string& format : supportedFileFormats_)
    if (base::equalsIgnoringCase(format, *extension)) return true;
  return false;
}
