#pragma once
// The one way the program writes a call into a page script: every argument travels as JSON, so no
// stored id, range or text can change what the call does.
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/value.h"

namespace web {

// "function(arg1,arg2)" with each argument written as JSON.
std::string scriptCall(std::string_view function, const base::Array& arguments = {});

struct ParsedScriptCall {
  std::string function;
  base::Array arguments;
};

// The reverse of scriptCall, for engines that answer calls by name; none when the text is not
// a call whose arguments are all JSON.
std::optional<ParsedScriptCall> parseScriptCall(std::string_view script);

}  // namespace web
