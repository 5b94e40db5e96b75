#pragma once
// Prepares a book page for the web view: injects the reader's viewport, style sheets, text format,
// user style and scripts into the head, and (when scripts are injected) normalises the XML
// declaration, the document type and self-closing tags of EPUB pages. The page's own bytes are
// never re-encoded: every byte outside the inserted text comes out unchanged.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CHMPageResources {
  // Bundle names without their ".css" / ".js" extension.
  std::vector<std::string> extraCSSFiles;
  std::vector<std::string> extraJSFiles;
  std::optional<std::string> extraCSS;
  bool extraTextFormatEnabled = false;
};

struct CHMPageContext {
  bool isEPUB = false;
  // The text format sets the page in vertical writing.
  bool isVerticalWriting = false;
};

// None for no bytes.
std::optional<std::string> CHMPreparedHTMLData(std::string_view page, const CHMPageResources& resources,
                                               const CHMPageContext& context);

// The same in two steps, for a caller that prepares many pages with the same resources: the
// elements to inject are built once.
std::string CHMInjectedElements(const CHMPageResources& resources, const CHMPageContext& context);
std::optional<std::string> CHMPreparedHTMLData(std::string_view page, std::string_view injectedElements,
                                               bool hasScripts, bool isEPUB);

// Rewrites every self-closing tag of a non-void element as an open and a close tag
// (<div/> → <div></div>, <p class='c'/> → <p class='c'></p>); void elements stay as they are.
// One linear pass; comments, declarations and quoted attribute values are left alone.
std::string CHMExpandSelfClosingTags(std::string_view html);

// Writes UTF-8 text as plain ASCII CSS: every other character becomes a CSS escape ("é" → "\E9 ").
std::string CHMASCIIEscapedCSS(std::string_view css);
