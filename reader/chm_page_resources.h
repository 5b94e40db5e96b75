#pragma once
// What the reading screen hands the engine for every page of a book: the bundle's style sheets and
// scripts in the order they are injected, whether the reader's text format goes in, and the user style
// built from the preferences for that book.
#include <array>
#include <optional>
#include <string>
#include <string_view>

class CHMDocument;

// Bundle resource names without their ".css" / ".js" extension, in injection order.
inline constexpr std::array<std::string_view, 1> kCHMPageStyleSheets = {"WPJWebViewAnnotatorResources.bundle/annotator"};
inline constexpr std::array<std::string_view, 8> kCHMPageScripts = {
    "UIWebViewPlusWPJHelperResources.bundle/foundation",
    "UIWebViewPlusWPJHelperResources.bundle/highlighter",
    "WPJWebViewAnnotatorResources.bundle/rangy-core",
    "WPJWebViewAnnotatorResources.bundle/rangy-textrange",
    "WPJWebViewAnnotatorResources.bundle/rangy-serializer",
    "WPJWebViewAnnotatorResources.bundle/annotator",
    "jquery-2.1.1.min",
    "tomelet",
};

// Gives the document the lists above, the user style and the text format switch.
void CHMSetPageResources(CHMDocument& document, std::optional<std::string> extraCSS, bool extraTextFormatEnabled);

// The user style's text scale: vertical writing is set larger.
double CHMUserStyleScale(CHMDocument& document);

// The user style for the book from the standard preferences: the filled template at the book's scale
// and, when hyphenation is on, the rule that tells the engine the hyphenation language.
std::string CHMUserStyleForDocument(CHMDocument& document, bool dark, double systemFontSize);
