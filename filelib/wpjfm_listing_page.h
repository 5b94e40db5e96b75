#pragma once
// The pieces of the upload server's listing page. Everything that comes from a file name, a folder
// name, a collection name or the request path is HTML-escaped for the context it lands in.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The top-level items of `folder` (below `root`) in the order the file system lists them, without
// what the server would refuse to serve: hidden ones (so never the library's store folder) and links
// that lead out of `root`.
std::vector<std::filesystem::path> WPJFMListingItems(const std::filesystem::path& root, const std::filesystem::path& folder);

// "list": a table with one row per item (a link, and a delete form carrying the item's path relative
// to `root`), or the empty-folder element. Names are isolated, so that a right-to-left mark in one
// cannot turn the rest of its row around.
std::string WPJFMListingTable(const std::filesystem::path& root, const std::vector<std::filesystem::path>& items);

// "crumbs": the trail from the title (linked to "/") to the folder shown, for a request path that
// ends in "/".
std::string WPJFMListingCrumbs(std::string_view requestPath, std::string_view title);

struct WPJFMCollectionChoice {
  std::string options;  // "collections": the option elements
  std::int64_t position = -1;  // "order": the position of the selected collection, -1 for none
};
struct WPJFMCollectionEntry {
  std::int64_t order = 0;
  std::string name;
};
// The options "All Documents" and one per collection (valued by its `order`), the selected one marked.
WPJFMCollectionChoice WPJFMCollectionOptions(const std::vector<WPJFMCollectionEntry>& collections,
                                             std::optional<std::size_t> selectedIndex);
