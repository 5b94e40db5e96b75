/*
 * Scans the format one character at a time, copying plain text. At each "%" it collects flags,
 * width and precision into a printf spec. The conversion character then picks which coercion of
 * the next argument snprintf formats.
 */
#include "platform/base/string_format.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace base {

namespace {

// More digits than this in a width or precision make the conversion be copied as written, as with
// "%1000d", so snprintf is never asked for 1000 or more columns.
constexpr size_t kMaxWidthDigits = 3;  // width and precision below 1000

std::string description(const Value& v) {
  switch (v.type()) {
    case Value::Type::Null: return "(null)";
    case Value::Type::String: return *v.string();
    case Value::Type::Bool:
    // A Bool falls through and prints as its integer coercion.
    case Value::Type::Integer: return std::to_string(*v.integer());
    case Value::Type::Real: {
      char buffer[64];
      // to_chars without a precision gives the shortest text that reads back as the same double.
      auto result = std::to_chars(buffer, buffer + sizeof buffer, *v.real());
      return std::string(buffer, result.ptr);
    }
    default: return v.toJSON();
  }
}

template <typename T>
std::string printfOne(const std::string& spec, T value) {
  // The first call only measures; the second writes into a buffer with room for snprintf's
  // terminator, which the resize then drops.
  int n = std::snprintf(nullptr, 0, spec.c_str(), value);
  if (n < 0) return {};
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), spec.c_str(), value);
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

std::string stringWithFormat(std::string_view format, const std::vector<Value>& arguments) {
  std::string out;
  size_t next = 0;
  // Each call consumes one argument, and a missing argument becomes a null Value.
  auto argument = [&]() -> Value { return next < arguments.size() ? arguments[next++] : Value(); };

  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    size_t start = i++;
    std::string spec = "%";
    while (i < format.size() && std::strchr("-+ #0", format[i])) spec += format[i++];
    size_t digits = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') spec += format[i++], ++digits;
    bool tooWide = digits > kMaxWidthDigits;
    if (i < format.size() && format[i] == '.') {
      spec += format[i++];
      digits = 0;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') spec += format[i++], ++digits;
      tooWide = tooWide || digits > kMaxWidthDigits;
    }
    while (i < format.size() && std::strchr("hlqzjtL", format[i])) ++i;
    char conversion = i < format.size() ? format[i] : '\0';

    // "%%" prints one "%" only with no flags or digits; "%5%" reaches the last branch and is
    // copied as written.
    if (conversion == '%' && spec == "%") {
      out += '%';
    } else if (tooWide || conversion == '\0') {
      out.append(format.substr(start, i - start + (conversion ? 1 : 0)));
    } else if (conversion == '@' || conversion == 's') {
      out += printfOne(spec + 's', description(argument()).c_str());
    } else if (std::strchr("di", conversion)) {
      // Length modifiers were skipped above, so "%ld" and "%d" both become "%lld".
      out += printfOne(spec + "ll" + conversion, static_cast<long long>(argument().integer().value_or(0)));
    } else if (std::strchr("uxXo", conversion)) {
      out += printfOne(spec + "ll" + conversion,
                       static_cast<unsigned long long>(argument().integer().value_or(0)));
    } else if (std::strchr("fFeEgGaA", conversion)) {
      out += printfOne(spec + conversion, argument().real().value_or(0.0));
    } else {
      out.append(format.substr(start, i - start + 1));
    }
    // A conversion cut off by the end of the format has already been copied whole, so scanning
    // stops.
    if (conversion == '\0') break;
  }
  return out;
}

}  // namespace base
