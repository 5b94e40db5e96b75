#pragma once
// The font families the reading options offer and show: only families this machine can draw, each
// named by what the pages are actually drawn in.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/font.h"

// The family the pages are drawn in for the font preference `key` ("bodyFont", "headingFont",
// "codeFont") holding `family`: the family itself when it is installed, else the family the user
// style falls back to for the key (the desktop's serif, or its monospace for code). Empty when no font
// is installed at all.
std::string fontFamilyInUse(std::string_view key, std::string_view family);

// The names that are installed families, spelled as installed, in their order.
std::vector<std::string> installedFamilies(const std::vector<std::string>& names);

// The font a family's name is shown in: the family's own, unless it cannot draw its name (a symbol
// font, or a family that is not installed), then the interface font.
std::shared_ptr<ui::Font> fontShowingFamilyName(const std::string& family, double pointSize);
