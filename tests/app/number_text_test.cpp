#include "number_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora {

TEST(FloatToText, GeneralFormatWithFifteenDigits) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0025, "0.0025"}, {1.0 / 6.0, "0.166666666666667"},
      {-0.5, "-0.5"},     {0.5, "0.5"},
      {10, "10"},         {0.85, "0.85"},
      {1e-5, "1e-05"},    {1e20, "1e+20"},
      {0.1 + 0.2, "0.3"}, {-0.0, "-0"},
      {0, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToText(c.value), c.text) << c.value;
}

TEST(TextToFloat, AcceptsPlainDecimalNumbers) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"0.0025", 0.0025}, {" 1.5 ", 1.5}, {"+2", 2},        {"-.5", -0.5},      {"5.", 5},
      {"1e3", 1000},      {"1E-3", 1e-3}, {"1e308", 1e308}, {"1e-320", 1e-320}, {"-0", -0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToFloat(c.text), c.value) << c.text;
}

// Underflow is quiet: below half the smallest subnormal a number rounds to a
// zero of its own sign; from half on, to the smallest subnormal.
TEST(TextToFloat, NumbersTooSmallForADoubleReadAsSignedZero) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"1e-400", 0.0},
      {"-4.9e-325", -0.0},
      {" -1e-99999999999999999999 ", -0.0},
      {"0.000000000000000000000000000001e-300", 0.0},
      {"2.4703282292062327e-324", 0.0},
      {"2.4703282292062328e-324", 0x1p-1074},
      {"-0e-400", -0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const double value = TextToFloat(c.text);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(std::signbit(value), std::signbit(c.value));
  }
}

TEST(TextToFloat, RefusesEverythingElseWithTheFieldsText) {
  for (const char* text : {"", " ", "1,5", "nan", "inf", "-inf", "0x10", "1.5a", "e5", ".", "1e", "1e400", "-1e400",
                           "1e99999999999999999999", "--1", "+-1", "1 2", "１"}) {
    SCOPED_TRACE(text);
    try {
      TextToFloat(text);
      ADD_FAILURE() << "accepted";
    } catch (const ConversionError& e) {
      EXPECT_EQ(e.what(), "'" + std::string(text) + "' は浮動小数点数ではありません");
    }
  }
}

TEST(TextToInt, AcceptsThirtyTwoBitDecimals) {
  EXPECT_EQ(TextToInt("10"), 10);
  EXPECT_EQ(TextToInt(" -3 "), -3);
  EXPECT_EQ(TextToInt("+7"), 7);
  EXPECT_EQ(TextToInt("2147483647"), 2147483647);
  EXPECT_EQ(TextToInt("-2147483648"), INT32_MIN);
  EXPECT_EQ(IntToText(-42), "-42");
}

TEST(TextToInt, RefusesEverythingElseWithTheFieldsText) {
  for (const char* text : {"", "abc", "1.5", "2147483648", "+-1", "-", "0x10", "3 bodies", "1e3"}) {
    SCOPED_TRACE(text);
    try {
      TextToInt(text);
      ADD_FAILURE() << "accepted";
    } catch (const ConversionError& e) {
      EXPECT_EQ(e.what(), "'" + std::string(text) + "' は整数ではありません");
    }
  }
}

}  // namespace velmora
