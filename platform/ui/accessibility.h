#pragma once
// What a control drawn by a symbol alone stands for, told where its picture is all there is to see
// (the desktop's tooltip).
#include <string>

namespace ui {

// What the program does with a symbol of the platform's set where it shows it alone; empty for a
// symbol that needs no words or is not in the set.
std::string accessibilityLabelForSymbol(const std::string& symbolName);

}  // namespace ui
