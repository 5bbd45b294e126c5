// The shortest decimal text of a number: the labels on the podium and the level tools print
// floats through it, in the browser build as on the desktop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "platform/core/number_text.h"

namespace {

TEST(NumberText, ShortestTextOfFloatsAndDoubles) {
  const struct {
    float value;
    const char* text;
  } floats[] = {{1.4f, "1.4"},
                {0.2f, "0.2"},
                {5.0f, "5"},
                {-2.5f, "-2.5"},
                {0.1f + 0.2f, "0.3"},
                {1e20f, "1e+20"},
                {3.1415927f, "3.1415927"}};
  for (const auto& c : floats) {
    EXPECT_EQ(engine::shortest_decimal(c.value), c.text) << c.text;
    EXPECT_EQ(engine::shortest_decimal_by_printf(c.value), c.text) << c.text;
  }

  const struct {
    double value;
    const char* text;
  } doubles[] = {{1.4, "1.4"}, {0.1 + 0.2, "0.30000000000000004"}, {100.0, "100"}, {0.0, "0"}};
  for (const auto& c : doubles) {
    EXPECT_EQ(engine::shortest_decimal(c.value), c.text) << c.text;
    EXPECT_EQ(engine::shortest_decimal_by_printf(c.value), c.text) << c.text;
  }
}

TEST(NumberText, PrintfFormAgreesWithToChars) {
  // The browser build's form must print what the desktop prints, so both show the same labels.
  for (float v : {1.2f, 3.8f, 4.6f, 1e-7f, 123456.7f, 100000.0f, 0.001f, -0.0f,
                  std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()}) {
    const std::string text = engine::shortest_decimal(v);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), v) << text;
    EXPECT_EQ(engine::shortest_decimal_by_printf(v), text);
  }
  for (double v : {0.1, 2.0 / 3.0, 1e21, 123456789012.0, 5e-324})
    EXPECT_EQ(engine::shortest_decimal_by_printf(v), engine::shortest_decimal(v));
}

}  // namespace
