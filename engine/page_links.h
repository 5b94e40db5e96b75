#pragma once
// The objects of a book that a page makes the web view fetch as it loads: its pictures, style
// sheets, scripts, frames and media, and what its styles import or draw. Links to other pages and
// addresses outside the book are not among them. Paths come out as the book's object paths
// (engine/book_paths.h), without query or fragment.
#include <string>
#include <string_view>
#include <vector>

// `charset`: the IANA name of the page's encoding; empty when unknown.
std::vector<std::string> CHMObjectsLinkedFromPage(std::string_view pagePath, std::string_view html, const std::string& charset);
std::vector<std::string> CHMObjectsLinkedFromStyleSheet(std::string_view sheetPath, std::string_view css);
// The object path a reference made in the object at `fromPath` names; empty for an address outside
// the book.
std::string CHMObjectPathForReference(std::string_view fromPath, std::string_view reference);
