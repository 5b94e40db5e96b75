/*
 * Checks that scriptCall writes a function call whose arguments are JSON, and that parseScriptCall
 * reads back only calls of that form.
 */
#include <gtest/gtest.h>

#include "platform/web/script_call.h"

namespace {

using base::Value;

TEST(ScriptCall, ArgumentsTravelAsJSONSoNoTextCanBreakOutOfTheCall) {
  std::string hostile = "x'); alert(1); ('\"\xE2\x80\xA8";
  std::string call = web::scriptCall("WPJWebViewAnnotator.deleteAnnotation", {hostile});
  // JSON quoting escapes the double quote and U+2028 (bytes E2 80 A8), which is a line terminator
  // in JavaScript; the single quotes stay inside the JSON string.
  EXPECT_EQ(call, "WPJWebViewAnnotator.deleteAnnotation(\"x'); alert(1); ('\\\"\\u2028\")");
  auto parsed = web::parseScriptCall(call);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->function, "WPJWebViewAnnotator.deleteAnnotation");
  EXPECT_EQ(parsed->arguments, (base::Array{hostile}));
}

TEST(ScriptCall, ParsesOnlyCallsWhoseArgumentsAreJSON) {
  EXPECT_EQ(web::scriptCall("f"), "f()");
  auto none = web::parseScriptCall("f()");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->arguments.empty());
  auto mixed = web::parseScriptCall(web::scriptCall("a.b", {1, Value(base::Dictionary{{"k", "v"}}), Value()}));
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->arguments.size(), 3u);
  // A bare property, an undefined argument and two statements are each not a single JSON-argument
  // call.
  EXPECT_FALSE(web::parseScriptCall("document.title"));
  EXPECT_FALSE(web::parseScriptCall("f(undefined)"));
  EXPECT_FALSE(web::parseScriptCall("f(1); g(2)"));
}

}  // namespace
