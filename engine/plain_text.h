#pragma once
// The readable text of an HTML page: the body's text without its style and script elements.
#include <optional>
#include <string>
#include <string_view>

// `charset` is the IANA name the page is read under. None when the page has no body or no text.
std::optional<std::string> CHMPlainTextFromHTML(std::string_view html, const std::string& charset);
