// Properties of the number text conversions over generated strings: a text is
// either taken as a finite number whose shown text is stable, or refused with
// exactly the user's message; never anything else. Acceptance is checked
// against an independent reading (a grammar and the C library's strtod).

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>

#include "number_text.h"

namespace velmora {

namespace {

constexpr int kGeneratedTexts = 200000;
// The largest doubles are shown rounded up to 15 digits, which lies beyond the
// largest double: that shown text is refused when committed back.
constexpr double kLargestWithConvertibleText = 1.797693134862315e308;

const std::regex kFloatGrammar(R"(^[ \t]*[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?[ \t]*$)");
const std::regex kIntGrammar(R"(^[ \t]*[+-]?[0-9]+[ \t]*$)");

/// Number-like text: fragments of the accepted grammar, mutated now and then
/// with characters that a field may hold.
class TextGenerator {
 public:
  explicit TextGenerator(std::uint64_t seed) : rng_(seed) {}

  std::string Next() {
    std::string s = Blanks();
    s += Maybe("+-");
    s += Digits(Uniform(0, 2) == 0 ? 0 : Uniform(1, 25));
    if (Uniform(0, 2) == 0) {
      s += '.';
      s += Digits(Uniform(0, 20));
    }
    if (Uniform(0, 2) == 0) {
      s += Pick("eE");
      s += Maybe("+-");
      s += Digits(Uniform(0, 4));
    }
    s += Blanks();
    for (int k = Uniform(0, 4) - 2; k > 0; --k) Mutate(s);
    return s;
  }

 private:
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::string Pick(const std::string& from) {
    return std::string(1, from[static_cast<std::size_t>(Uniform(0, static_cast<int>(from.size()) - 1))]);
  }
  std::string Maybe(const std::string& from) { return Uniform(0, 1) == 0 ? "" : Pick(from); }
  std::string Blanks() { return Uniform(0, 5) == 0 ? Pick(" \t") : ""; }
  std::string Digits(int n) {
    std::string s;
    // Runs of zeros and nines reach the rounding and range boundaries.
    const std::string alphabet = Uniform(0, 3) == 0 ? "09" : "0123456789";
    for (int i = 0; i < n; ++i) s += Pick(alphabet);
    return s;
  }
  void Mutate(std::string& s) {
    static const std::string kAlphabet =
        std::string("0123456789+-.eE \t,xXnaifINF\n", 28) + std::string(1, '\0') + "\xff\xef\xbc\x91";
    const auto at = static_cast<std::size_t>(Uniform(0, static_cast<int>(s.size())));
    if (Uniform(0, 2) == 0 && at < s.size())
      s.erase(at, 1);
    else
      s.insert(at, 1, kAlphabet[static_cast<std::size_t>(Uniform(0, static_cast<int>(kAlphabet.size()) - 1))]);
  }

  std::mt19937_64 rng_;
};

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

/// The outcome of one conversion: a value, or the refusal's message.
template <class T, class Convert>
std::optional<T> Outcome(Convert convert, const std::string& text, const std::string& messageTail) {
  try {
    return convert(text);
  } catch (const ConversionError& e) {
    EXPECT_EQ(std::string(e.what()), ("'" + text + messageTail).c_str()) << "refusal of \"" << text << "\"";
    return std::nullopt;
  }
  // Any other exception escapes and fails the test.
}

std::optional<double> Float(const std::string& text) {
  return Outcome<double>(TextToFloat, text, "' は浮動小数点数ではありません");
}
std::optional<std::int32_t> Int(const std::string& text) {
  return Outcome<std::int32_t>(TextToInt, text, "' は整数ではありません");
}

/// The shown text of v converts back to a value shown the same way.
void ExpectStableShownText(double v) {
  if (std::abs(v) > kLargestWithConvertibleText) return;
  const std::string shown = FloatToText(v);
  const std::optional<double> again = Float(shown);
  ASSERT_TRUE(again.has_value()) << "shown text \"" << shown << "\" refused";
  EXPECT_EQ(FloatToText(*again), shown);
}

void CheckFloatText(const std::string& text) {
  SCOPED_TRACE("text \"" + text + "\"");
  const std::optional<double> value = Float(text);
  if (!std::regex_match(text, kFloatGrammar)) {
    EXPECT_FALSE(value.has_value()) << "accepted outside the grammar";
    return;
  }
  // strtod rounds correctly also where it reports a range error: to infinity
  // beyond the largest double (refused), to a subnormal or a signed zero below
  // the smallest normal (taken, since underflow is quiet).
  const double reference = std::strtod(Trimmed(text).c_str(), nullptr);
  const bool overflow = std::isinf(reference);
  if (overflow) {
    EXPECT_FALSE(value.has_value()) << "accepted beyond the largest double";
  } else {
    EXPECT_TRUE(value.has_value()) << "refused a number that rounds to a double";
  }
  if (!value) return;
  EXPECT_TRUE(std::isfinite(*value));
  // Both readings round correctly, so they agree to the bit (signed zero too).
  EXPECT_EQ(std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(reference));
  ExpectStableShownText(*value);
}

void CheckIntText(const std::string& text) {
  SCOPED_TRACE("text \"" + text + "\"");
  const std::optional<std::int32_t> value = Int(text);
  if (!std::regex_match(text, kIntGrammar)) {
    EXPECT_FALSE(value.has_value()) << "accepted outside the grammar";
    return;
  }
  errno = 0;
  const long long reference = std::strtoll(Trimmed(text).c_str(), nullptr, 10);
  const bool inRange = errno == 0 && reference >= INT32_MIN && reference <= INT32_MAX;
  ASSERT_EQ(value.has_value(), inRange);
  if (!value) return;
  EXPECT_EQ(*value, reference);
  EXPECT_EQ(Int(IntToText(*value)), value);
}

TEST(NumberTextProperty, GeneratedTextsAreTakenExactlyOrRefusedWithTheMessage) {
  TextGenerator generator(20240611);
  for (int i = 0; i < kGeneratedTexts; ++i) {
    const std::string text = generator.Next();
    CheckFloatText(text);
    CheckIntText(text);
    if (::testing::Test::HasFailure()) break;  // one text's report is enough to act on
  }
}

TEST(NumberTextProperty, EveryFiniteDoubleShowsAsTextThatConvertsBack) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < kGeneratedTexts; ++i) {
    const double v = std::bit_cast<double>(rng());
    if (!std::isfinite(v)) continue;
    ExpectStableShownText(v);
    if (::testing::Test::HasFailure()) break;
  }
  // The boundaries: subnormals, the smallest normal, the largest text that converts.
  for (double v : {4.9e-324, -4.9e-324, 1e-320, DBL_MIN, std::nextafter(DBL_MIN, 0.0), kLargestWithConvertibleText,
                   -kLargestWithConvertibleText, 0.0, -0.0}) {
    SCOPED_TRACE(v);
    ExpectStableShownText(v);
  }
}

TEST(NumberTextProperty, TheShownTextOfTheLargestDoublesIsRefusedNotMisread) {
  // Values above the 15-digit boundary show as 1.79769313486232e+308, beyond
  // the largest double; committing that text back is refused and changes nothing.
  for (double v : {DBL_MAX, std::nextafter(DBL_MAX, 0.0), -DBL_MAX}) {
    SCOPED_TRACE(v);
    EXPECT_FALSE(Float(FloatToText(v)).has_value());
  }
}

TEST(NumberTextProperty, EveryIntegerRoundTripsExactly) {
  std::mt19937 rng(5);
  for (std::int32_t v : {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX}) EXPECT_EQ(Int(IntToText(v)), v);
  for (int i = 0; i < kGeneratedTexts; ++i) {
    const auto v = static_cast<std::int32_t>(rng());
    ASSERT_EQ(Int(IntToText(v)), v);
  }
}

}  // namespace

}  // namespace velmora
