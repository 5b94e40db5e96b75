#pragma once
// The File library's resource bundle ("WPJFMResources.bundle" in the main bundle): its string table,
// images and page templates.
#include <string>
#include <string_view>

#include "platform/base/bundle.h"

const base::Bundle& WPJFMResourcesBundle();
// The text of the File library's string table for the English key (the key itself when missing).
std::string WPJFMLocalizedString(std::string_view key);
