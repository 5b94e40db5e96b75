/*
 * Checks Color's hue-saturation-brightness constructor against known RGB results: hue 1 wraps back
 * to red, zero saturation gives grey at the given brightness, and out-of-range inputs are clamped.
 * It then checks the CSS string form, which writes the channels as integers from 0 to 255 and the
 * alpha as given.
 */
#include <gtest/gtest.h>

#include "platform/ui/color.h"

using ui::Color;

TEST(UIColor, FromHueSaturationBrightness) {
  struct Case {
    double h, s, b;
    Color expected;
  };
  const Case cases[] = {
      {0, 1, 1, {1, 0, 0, 1}},      {1.0 / 3, 1, 1, {0, 1, 0, 1}}, {2.0 / 3, 1, 1, {0, 0, 1, 1}},
      {1.0, 1, 1, {1, 0, 0, 1}},    {0.5, 0, 0.4, {0.4, 0.4, 0.4, 1}}, {0.25, 0.5, 1, {0.75, 1, 0.5, 1}},
      {0.1, 2, -1, {0, 0, 0, 1}},   // clamped
  };
  for (const Case& c : cases) {
    Color color = Color::colorWithHSBA(c.h, c.s, c.b);
    EXPECT_NEAR(color.red, c.expected.red, 1e-9) << c.h;
    EXPECT_NEAR(color.green, c.expected.green, 1e-9) << c.h;
    EXPECT_NEAR(color.blue, c.expected.blue, 1e-9) << c.h;
  }
  EXPECT_EQ(Color::colorWithHSBA(0, 1, 1, 0.5).cssString(), "rgba(255, 0, 0, 0.5)");
  EXPECT_EQ(Color::systemGray2Color().cssString(), "rgba(174, 174, 178, 1)");
  EXPECT_EQ(Color::clearColor().alpha, 0);
}
