/*
 * Turns a request path into a file-system path below a root in two passes. First a textual check
 * of each component, then a check of where symbolic links really lead, for the part of the path
 * that exists.
 */
#include "platform/http/path_resolution.h"

#include "platform/base/strings.h"

namespace http {

namespace fs = std::filesystem;

namespace {

bool isAcceptableComponent(std::string_view name) {
  return !name.empty() && name.front() != '.' && name.find('\0') == std::string_view::npos && base::isValidUTF8(name);
}

// The path with symbolic links resolved as far as it exists; the part that does not exist yet is
// appended as written (its components were checked already).
std::optional<fs::path> canonicalAsFarAsItExists(const fs::path& p) {
  fs::path existing = p;
  fs::path rest;
  std::error_code ec;
  // symlink_status sees a dangling link as existing, so the walk stops there and canonical then
  // fails on it. Example: with /srv/a present and /srv/a/b/c.txt absent, it walks back to /srv/a
  // with rest "b/c.txt".
  while (!fs::exists(fs::symlink_status(existing, ec))) {
    // Reaching a path with nothing relative left, such as "/", means not even the top was found.
    if (!existing.has_relative_path()) return std::nullopt;
    rest = existing.filename() / rest;
    existing = existing.parent_path();
  }
  fs::path canonical = fs::canonical(existing, ec);
  if (ec) return std::nullopt;  // a dangling or looping link
  return rest.empty() ? canonical : canonical / rest;
}

}  // namespace

std::optional<fs::path> resolvePathUnderRoot(const fs::path& root, std::string_view path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  std::string_view rest = path.substr(1);
  if (!rest.empty() && rest.front() == '/') return std::nullopt;  // "//"
  // One trailing slash is dropped; "/" leaves rest empty and so resolves to the root itself.
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  fs::path resolved = root;
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view component = rest.substr(0, slash);
    if (!isAcceptableComponent(component)) return std::nullopt;
    resolved /= fs::path(std::string(component));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (slash != std::string_view::npos && rest.empty()) return std::nullopt;  // "//" inside the path
  }

  std::error_code ec;
  fs::path canonicalRoot = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  std::optional<fs::path> real = canonicalAsFarAsItExists(resolved);
  if (!real) return std::nullopt;
  // A real path outside the root gives a relative path beginning with "..", which the component
  // check refuses. An empty result means no relative path could be formed at all.
  fs::path relative = real->lexically_relative(canonicalRoot);
  if (relative.empty()) return std::nullopt;
  if (relative == ".") return resolved;
  for (const fs::path& component : relative)
    if (!isAcceptableComponent(component.native())) return std::nullopt;  // "..": outside; ".x": hidden
  // The unresolved path is returned, so a link that stays below the root is served under its own
  // name.
  return resolved;
}

}  // namespace http
