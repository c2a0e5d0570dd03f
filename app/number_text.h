#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

/// A field's text that is not a number of the kind asked for. The message is
/// the one the user sees, with the text as typed.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// General format with at most 15 significant digits: 0.0025, -0.5,
/// 0.166666666666667, 1e-05, 1e+300.
std::string FloatToText(double value);
/// Decimal digits with a leading minus sign when negative.
std::string IntToText(std::int32_t value);

/// Optional sign, digits with an optional '.' fraction and exponent, blanks
/// around, read correctly rounded; a value too small even for a subnormal
/// (1e-400) reads as a zero of its sign. Anything else (empty text, "1,5",
/// "nan", "inf", hex, trailing letters, values too large for a double) raises
/// ConversionError.
double TextToFloat(const std::string& text);
/// Optional sign and decimal digits, blanks around, within 32 bits; anything
/// else raises ConversionError.
std::int32_t TextToInt(const std::string& text);
