/*
 * Checks Value's number coercions, its JSON round trip, and the base64 helpers it uses for Data.
 */
#include <gtest/gtest.h>

#include "platform/base/base64.h"
#include "platform/base/value.h"

using base::Value;

TEST(Value, NumberCoercions) {
  // integer() truncates toward zero, and text such as "1" is not read as a number.
  EXPECT_EQ(Value(3.9).integer(), 3);
  EXPECT_EQ(Value(-3.9).integer(), -3);
  EXPECT_EQ(Value(2).real(), 2.0);
  EXPECT_EQ(Value(0.5).boolean(), true);
  EXPECT_EQ(Value(0).boolean(), false);
  EXPECT_FALSE(Value("1").integer());
  EXPECT_FALSE(Value().boolean());
}

TEST(Value, JSONRoundTrip) {
  Value v(base::Dictionary{{"a", base::Array{Value(1), Value(2.5), Value("x\"y"), Value(), Value(true)}},
                           {"b", base::Dictionary{{"c", Value("é")}}}});
  auto back = Value::fromJSON(v.toJSON());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, v);
  // Truncated JSON and empty input both fail to parse.
  EXPECT_FALSE(Value::fromJSON("{\"a\":"));
  EXPECT_FALSE(Value::fromJSON(""));
  // Data becomes a base64 JSON string; bytes 1, 2, 3 give "AQID".
  EXPECT_EQ(Value(base::Data{1, 2, 3}).toJSON(), "\"AQID\"");
}

TEST(Value, Base64) {
  EXPECT_EQ(base::base64Encode({}), "");
  // One byte pads with "==", two with "=", three with none.
  EXPECT_EQ(base::base64Encode({'f'}), "Zg==");
  EXPECT_EQ(base::base64Encode({'f', 'o'}), "Zm8=");
  EXPECT_EQ(base::base64Encode({'f', 'o', 'o'}), "Zm9v");
  EXPECT_EQ(base::base64Decode("Zm8="), (std::vector<std::uint8_t>{'f', 'o'}));
  // Decoding requires the padding, and an '=' before the end fails.
  EXPECT_FALSE(base::base64Decode("Zm8"));
  EXPECT_FALSE(base::base64Decode("Z=8="));
}
