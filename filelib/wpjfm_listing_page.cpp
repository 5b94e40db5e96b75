/*
 * Builds the listing page's HTML from the file system and the request path. Folder items are read
 * one level deep and filtered by the server's own path resolution, then become table rows, each a
 * link plus a delete form. The request path becomes a trail of relative "../" links, and the
 * collections become select options. Link targets are percent-encoded, then HTML-escaped; shown
 * text is only HTML-escaped.
 */
#include "filelib/wpjfm_listing_page.h"

#include "filelib/wpjfm_resources.h"
#include "platform/base/string_format.h"
#include "platform/base/url.h"
#include "platform/http/path_resolution.h"
#include "toolkit/foundation/string_extensions.h"

namespace fs = std::filesystem;

namespace {

// A file name as a link relative to its folder: besides escaping, ":" is encoded, so that a name
// such as "javascript:x" cannot read as a URL scheme.
std::string relativeLink(std::string_view name) {
  // Only these characters pass unencoded; "/", ":", "%", spaces and everything else are
  // percent-encoded. The HTML escaping afterwards covers "&" and "'", which stay as they are.
  static const std::string allowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,;=@";
  return wpj_stringByEscapingHTML(base::percentEncode(name, allowed));
}

// A name shown isolated from the text around it (dir="auto" isolates it and takes its own direction).
std::string link(std::string_view target, std::string_view text) {
  // `target` goes in unescaped; the callers here pass only "/" or runs of "../".
  return "<a href=\"" + std::string(target) + "\" dir=\"auto\">" + wpj_stringByEscapingHTML(text) + "</a>";
}

}  // namespace

std::vector<fs::path> WPJFMListingItems(const fs::path& root, const fs::path& folder) {
  std::vector<fs::path> items;
  std::error_code ec;
  // The error-code form never throws: an unreadable folder or a failed step ends the loop, and
  // what was collected so far is answered.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string relative = it->path().lexically_relative(root).generic_string();
    // Each item is checked as the request path a browser would use for it: "/" plus its
    // root-relative path in generic "/" form.
    if (http::resolvePathUnderRoot(root, "/" + relative)) items.push_back(it->path());
  }
  return items;
}

std::string WPJFMListingTable(const fs::path& root, const std::vector<fs::path>& items) {
  if (items.empty())
    return "<div id=\"empty\">" + wpj_stringByEscapingHTML(WPJFMLocalizedString("Folder is Empty")) + "</div>";
  const std::string rowFormat =
      "<tr><td><a href=\"%@\" dir=\"auto\">%@</a></td><td><form method=\"post\" action=\"%@\"><input type=\"hidden\" "
      "value=\"%@\" name=\"%@\"><input type=\"submit\" value=\"%@\"></form></td></tr>";
  const std::string deleteTitle = wpj_stringByEscapingHTML(WPJFMLocalizedString("Delete"));
  std::string html = "<table><tbody>";
  for (const fs::path& item : items) {
    // The bare name is both link target and visible text, while the delete form carries the path
    // relative to root.
    std::string name = item.filename().string();
    html += base::stringWithFormat(
        rowFormat, {relativeLink(name), wpj_stringByEscapingHTML(name), "delete-file",
                    wpj_stringByEscapingHTML(item.lexically_relative(root).generic_string()), "file-path",
                    deleteTitle});
  }
  return html + "</tbody></table>";
}

std::string WPJFMListingCrumbs(std::string_view requestPath, std::string_view title) {
  // The components as the platform lists them: "/" first, and "/" last for a path ending in "/".
  std::vector<std::string> components{"/"};
  // Empty components, as from "//", are skipped; "/a/b/" yields "/", "a", "b", "/".
  for (std::size_t i = 1; i < requestPath.size();) {
    std::size_t slash = requestPath.find('/', i);
    std::string_view component = requestPath.substr(i, slash == std::string_view::npos ? std::string_view::npos : slash - i);
    if (!component.empty()) components.emplace_back(component);
    if (slash == std::string_view::npos) break;
    i = slash + 1;
  }
  if (requestPath.size() > 1 && requestPath.back() == '/') components.emplace_back("/");

  const std::size_t c = components.size();
  // A bare "/" has only the root component, so the trail is just the title.
  if (c < 2) return wpj_stringByEscapingHTML(title);
  std::string html;
  // The last component is never shown. For "/a/b/" (c = 4), b = 0 links the title to "/", b = 1
  // links "a" to "../" (c - 2 - b = 1), and b = 2 shows "b" unlinked; a separator follows every
  // entry but the last.
  for (std::size_t b = 0; b + 1 < c; ++b) {
    if (b == 0) {
      html += link("/", title);
    } else if (b + 2 < c) {
      std::string up;
      for (std::size_t n = 0; n < c - 2 - b; ++n) up += "../";
      html += link(up, components[b]);
    } else {
      html += "<bdi>" + wpj_stringByEscapingHTML(components[b]) + "</bdi>";
    }
    if (b + 2 < c) html += " &raquo; ";
  }
  return html;
}

WPJFMCollectionChoice WPJFMCollectionOptions(const std::vector<WPJFMCollectionEntry>& collections,
                                             std::optional<std::size_t> selectedIndex) {
  WPJFMCollectionChoice choice;
  choice.options = base::stringWithFormat("<option value='-1'%@>%@</option>",
                                          {selectedIndex ? "" : " selected",
                                           wpj_stringByEscapingHTML(WPJFMLocalizedString("All Documents"))});
  for (std::size_t i = 0; i < collections.size(); ++i) {
    // Comparing the optional with i is false when it is empty, so only "All Documents" is selected
    // then; an index past the end marks no option and leaves position at -1.
    const bool selected = selectedIndex == i;
    choice.options += base::stringWithFormat(selected ? "<option value='%zd' selected>%@</option>" : "<option value='%zd'>%@</option>",
                                             {collections[i].order, wpj_stringByEscapingHTML(collections[i].name)});
    if (selected) choice.position = static_cast<std::int64_t>(i);
  }
  return choice;
}
