#include "reader/css_string.h"

std::string cssStringLiteral(std::string_view text) {
  std::string out = "'";
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A hexadecimal escape ends at the space that follows it, so the next character is never read
    // as part of the number.
    switch (c) {
      case '\'': out += "\\27 "; break;
      case '"': out += "\\22 "; break;
      case '\\': out += "\\5c "; break;
      case '<': out += "\\3c "; break;
      case '\n': out += "\\a "; break;
      case '\r': out += "\\d "; break;
      case '\f': out += "\\c "; break;
      case '\0': out += "\\fffd "; break;
      default:
        // U+2028 and U+2029 end a line in a script literal.
        if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
          out += text[i + 2] == '\xA8' ? "\\2028 " : "\\2029 ";
          i += 2;
        } else {
          out += c;
        }
    }
  }
  return out + "'";
}
