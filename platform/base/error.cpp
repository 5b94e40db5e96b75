/*
 * Gives an Error as text, falling back to "<domain> error <code>" (say "io error 2") when no
 * description string is stored.
 */
#include "platform/base/error.h"

namespace base {

std::string Error::localizedDescription() const {
  auto it = userInfo.find(kLocalizedDescriptionKey);
  if (it != userInfo.end() && it->second.string()) return *it->second.string();
  return domain + " error " + std::to_string(code);
}

Value Error::toValue() const {
  return Dictionary{{"domain", domain}, {"code", static_cast<long long>(code)}, {"userInfo", userInfo}};
}

}  // namespace base
