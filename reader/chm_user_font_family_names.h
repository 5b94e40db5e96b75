#pragma once
// The font families that registering the font files of Documents added to the process: replaced at
// every scene connection, and offered first by the reading options' font lists. Main thread only.
#include <string>
#include <vector>

const std::vector<std::string>& CHMUserFontFamilyNames();
void setCHMUserFontFamilyNames(std::vector<std::string> names);
