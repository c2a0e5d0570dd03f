#include "number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace {

std::string WithText(std::string_view pattern, const std::string& text) {
  std::string message(pattern);
  message.replace(message.find("%s"), 2, text);
  return message;
}

constexpr std::string_view kNotAFloat = "'%s' は浮動小数点数ではありません";
constexpr std::string_view kNotAnInteger = "'%s' は整数ではありません";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// [sign] digits [. digits] [(e|E) [sign] digits], with at least one mantissa
// digit on either side of the point. from_chars alone would also take "inf",
// "nan" and hex forms, which a field must refuse.
bool IsDecimalNumber(std::string_view s) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    return i - start;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t mantissaDigits = digits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    mantissaDigits += digits();
  }
  if (mantissaDigits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == s.size();
}

// The power of ten of the first nonzero digit of a text that IsDecimalNumber
// accepted, with the exponent saturated far beyond any double's range; nullopt
// for a text whose digits are all zero.
std::optional<std::int64_t> LeadingDigitPower(std::string_view s) {
  std::size_t i = (s.front() == '+' || s.front() == '-') ? 1 : 0;
  std::int64_t integerDigits = 0;  // digits before the point, from the first nonzero one on
  std::optional<std::int64_t> power;
  std::int64_t fractionPlace = 0;
  bool inFraction = false;
  for (; i < s.size() && (IsDigit(s[i]) || s[i] == '.'); ++i) {
    if (s[i] == '.') {
      inFraction = true;
      continue;
    }
    if (inFraction) {
      --fractionPlace;
      if (!power && s[i] != '0') power = fractionPlace;
    } else if (integerDigits > 0 || s[i] != '0') {
      ++integerDigits;
    }
  }
  if (integerDigits > 0) power = integerDigits - 1;
  if (!power) return std::nullopt;
  std::int64_t exponent = 0;
  if (i < s.size()) {  // (e|E)[sign]digits
    ++i;
    const bool negative = s[i] == '-';
    if (s[i] == '+' || s[i] == '-') ++i;
    constexpr std::int64_t kSaturated = 1'000'000'000;
    for (; i < s.size(); ++i) exponent = std::min(kSaturated, exponent * 10 + (s[i] - '0'));
    if (negative) exponent = -exponent;
  }
  return *power + exponent;
}

}  // namespace

std::string FloatToText(double value) {
  std::array<char, 32> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 15);
  return std::string(buffer.data(), result.ptr);
}

std::string IntToText(std::int32_t value) { return std::to_string(value); }

double TextToFloat(const std::string& text) {
  std::string_view s = Trimmed(text);
  if (!IsDecimalNumber(s)) throw ConversionError(WithText(kNotAFloat, text));
  // from_chars takes no leading '+'.
  if (s.front() == '+') s.remove_prefix(1);
  const bool negative = s.front() == '-';
  double value = 0.0;
  const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Underflow is quiet, as in any arithmetic: a value too small even for a
    // subnormal (1e-400) rounds to zero and keeps its sign. A value too large
    // for a double (1e400) is refused: there is nothing near it to use.
    const std::optional<std::int64_t> power = LeadingDigitPower(s);
    if (power && *power < 0) return negative ? -0.0 : 0.0;
    throw ConversionError(WithText(kNotAFloat, text));
  }
  if (result.ec != std::errc() || result.ptr != s.data() + s.size() || !std::isfinite(value))
    throw ConversionError(WithText(kNotAFloat, text));
  return value;
}

std::int32_t TextToInt(const std::string& text) {
  std::string_view s = Trimmed(text);
  const bool signed_ = !s.empty() && (s.front() == '+' || s.front() == '-');
  const std::string_view digits = signed_ ? s.substr(1) : s;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);  // from_chars takes no '+'
  const bool allDigits = !digits.empty() && std::all_of(digits.begin(), digits.end(), IsDigit);
  std::int32_t value = 0;
  const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
  if (!allDigits || result.ec != std::errc() || result.ptr != s.data() + s.size())
    throw ConversionError(WithText(kNotAnInteger, text));
  return value;
}
