#pragma once
// Paths of a book's objects, as the document hands them out (spine, contents, home page): "/", the
// object's name as the book stores it, then "#" and a fragment when the path names a place in a page.
// A name is written as it stands ("/a b.htm", "/100%.htm", "/é.htm") unless reading it back would
// give another name: one that holds "#" (which would begin a fragment) or a "%" that begins an escape
// has every "%" and "#" escaped ("/a%23b.htm"). A path is read back as its percent-decoding, or as
// written when it does not decode, so every path reads as exactly one name, and the page URL of a
// path (wpj_normalizedURLPath) encodes that name once.
#include <string>
#include <string_view>

// The path of an object named as the book stores it (a CHM system string, an enumerated name).
std::string CHMPathForObjectName(std::string_view name);

// The path a link names: an EPUB href, a contents entry's "Local" value, a page's reference to a
// picture, written percent-encoded as a URL or raw as a name. A relative link is taken from the folder
// of the object at `fromPath`; "." and ".." are resolved, never above the book's top. The empty link
// gives "".
std::string CHMPathForLink(std::string_view link, std::string_view fromPath = "/");

// The name a path without fragment stands for.
std::string CHMObjectNameForPath(std::string_view path);
