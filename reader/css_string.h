#pragma once
#include <string>
#include <string_view>

// The text as a quoted CSS string ('…'). Font family names come from files anyone can drop into
// Documents, so quotes, backslashes, "<" and line breaks are written as CSS escapes: no name can end
// the string, the rule, a <style> element or a script literal that carries the style sheet.
std::string cssStringLiteral(std::string_view text);
