/*
 * Lexical path operations: each strips trailing slashes first, keeping a lone "/", then works from
 * the last "/" or splits on every "/".
 */
#include "platform/base/path.h"

namespace base::path {

namespace {
// A single "/" is kept so the root stays the root: "a//" becomes "a", while "//" becomes "/".
std::string_view withoutTrailingSlashes(std::string_view p) {
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  return p;
}
}  // namespace

std::string lastPathComponent(std::string_view path) {
  std::string_view p = withoutTrailingSlashes(path);
  if (p == "/") return "/";
  auto slash = p.rfind('/');
  return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

std::string deletingLastPathComponent(std::string_view path) {
  std::string_view p = withoutTrailingSlashes(path);
  if (p == "/") return "/";
  auto slash = p.rfind('/');
  // A bare name has no parent: "a" gives an empty string.
  if (slash == std::string_view::npos) return "";
  std::string_view head = p.substr(0, slash);
  while (head.size() > 1 && head.back() == '/') head.remove_suffix(1);
  // Slashes before the last one are trimmed too, so "a//b" gives "a", and "/a" leaves an empty
  // head, which means the root.
  if (head.empty()) return "/";
  return std::string(head);
}

std::string pathExtension(std::string_view path) {
  std::string last = lastPathComponent(path);
  if (last == "/") return "";
  auto dot = last.rfind('.');
  // A leading dot marks a hidden name, not an extension, and a trailing dot has none: ".profile"
  // and "a." both give an empty string.
  if (dot == std::string::npos || dot == 0 || dot + 1 == last.size()) return "";
  return last.substr(dot + 1);
}

std::string deletingPathExtension(std::string_view path) {
  std::string_view p = withoutTrailingSlashes(path);
  std::string ext = pathExtension(p);
  if (ext.empty()) return std::string(p);
  return std::string(p.substr(0, p.size() - ext.size() - 1));
}

std::string appendingPathComponent(std::string_view path, std::string_view component) {
  std::string out(withoutTrailingSlashes(path));
  while (!component.empty() && component.front() == '/') component.remove_prefix(1);
  if (component.empty()) return out;
  // An empty path gets no leading slash, so "" plus "a" is "a", while "/" plus "/b" is "/b".
  if (!out.empty() && out.back() != '/') out += '/';
  out += component;
  return std::string(withoutTrailingSlashes(out));
}

std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    // Empty pieces from "//" or from a leading or trailing "/" are skipped.
    if (j > i) out.emplace_back(path.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

std::string stringByStandardizingPath(std::string_view path) {
  if (path.empty()) return "";
  const bool absolute = path.front() == '/';
  std::vector<std::string> kept;
  for (auto& c : components(path)) {
    if (c == ".") continue;
    // Only an absolute path resolves "..": "/a/../.." gives "/", but "a/../b" stays "a/../b".
    if (c == ".." && absolute) {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(std::move(c));
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) out += '/';
    out += kept[i];
  }
  return out;
}

}  // namespace base::path
