/*
 * Builds and parses the text of a page-script call of the form name(arg,...), in which each
 * argument is JSON. scriptCall writes each argument with toJSON and escapes the two separator
 * characters. parseScriptCall works the other way: it checks the name, wraps the text between the
 * parentheses in brackets, and reads the result back as one JSON array.
 */
#include "platform/web/script_call.h"

#include <cctype>

namespace web {

namespace {

// JSON allows U+2028 and U+2029 raw inside strings; older script parsers end a line there.
std::string escapeLineSeparators(std::string json) {
  static const std::string separators[] = {"\xE2\x80\xA8", "\xE2\x80\xA9"};
  static const std::string escapes[] = {"\\u2028", "\\u2029"};
  for (int i = 0; i < 2; ++i) {
    // The next search starts just past the inserted escape, so the escape's own text is never
    // scanned again. The loop ends when no separator is left.
    for (std::size_t at = json.find(separators[i]); at != std::string::npos; at = json.find(separators[i], at)) {
      json.replace(at, separators[i].size(), escapes[i]);
      at += escapes[i].size();
    }
  }
  return json;
}

bool isIdentifierPath(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    // Dots let a member path such as a.b through. Only the characters are checked, not where dots
    // or digits stand.
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.')) return false;
  }
  return true;
}

}  // namespace

std::string scriptCall(std::string_view function, const base::Array& arguments) {
  std::string text(function);
  text += '(';
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i) text += ',';
    text += escapeLineSeparators(arguments[i].toJSON());
  }
  text += ')';
  return text;
}

std::optional<ParsedScriptCall> parseScriptCall(std::string_view script) {
  auto open = script.find('(');
  // A call must end with ')'. The name is everything before the first '('.
  if (open == std::string_view::npos || script.empty() || script.back() != ')') return std::nullopt;
  std::string_view name = script.substr(0, open);
  if (!isIdentifierPath(name)) return std::nullopt;
  std::string list = "[";
  // Example: f(1,"a") gives the text [1,"a"] and two arguments; f() gives [], so an empty argument
  // array.
  list += script.substr(open + 1, script.size() - open - 2);
  list += ']';
  auto parsed = base::Value::fromJSON(list);
  if (!parsed || !parsed->array()) return std::nullopt;
  return ParsedScriptCall{std::string(name), *parsed->array()};
}

}  // namespace web
