// Feeds arbitrary bytes to the two text-to-number conversions. Besides the
// sanitizers' findings, it stops on any broken promise: a conversion returns a
// finite value whose shown text converts back to the same text, or refuses with
// exactly the user's message; a plain decimal number is read as the C library's
// strtod reads it (correctly rounded, underflow to a signed zero included) and
// refused only where strtod overflows; integers round-trip exactly.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "number_text.h"

namespace {

// what() is a C string: a message with the text's NUL bytes ends at the first.
bool IsMessage(const char* what, const std::string& text, const char* tail) {
  return std::string(what) == ("'" + text + tail).c_str();
}

[[noreturn]] void Broken(const char* what, const std::string& text) {
  std::fprintf(stderr, "broken promise: %s for text of %zu bytes\n", what, text.size());
  std::abort();
}

// The text shown for the largest doubles (15 digits rounded up) lies beyond
// the largest double, so it is refused when committed back; that is the one
// shown text that does not convert.
bool ShownTextOverflows(double v) { return std::abs(v) > 1.797693134862315e308; }

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Within these characters strtod reads no "inf", "nan" or hex form, so a text
// it reads to the end is a plain decimal number. Sets *value to its reading.
bool IsPlainDecimal(const std::string& trimmed, double* value) {
  if (trimmed.empty() || trimmed.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
  char* end = nullptr;
  *value = std::strtod(trimmed.c_str(), &end);
  return end == trimmed.c_str() + trimmed.size();
}

void CheckFloat(const std::string& text) {
  double reference = 0.0;
  const bool plain = IsPlainDecimal(Trimmed(text), &reference);
  double v = 0.0;
  try {
    v = TextToFloat(text);
  } catch (const ConversionError& e) {
    if (!IsMessage(e.what(), text, "' は浮動小数点数ではありません")) Broken("wrong float message", text);
    if (plain && !std::isinf(reference)) Broken("plain decimal that rounds to a double refused", text);
    return;
  }
  if (!std::isfinite(v)) Broken("non-finite float accepted", text);
  if (!plain) Broken("accepted a text that is not a plain decimal number", text);
  if (std::memcmp(&v, &reference, sizeof v) != 0) Broken("read differently from strtod", text);
  if (ShownTextOverflows(v)) return;
  const std::string shown = FloatToText(v);
  double again = 0.0;
  try {
    again = TextToFloat(shown);
  } catch (const ConversionError&) {
    Broken("shown float text refused", text);
  }
  if (FloatToText(again) != shown) Broken("shown float text not stable", text);
}

void CheckInt(const std::string& text) {
  std::int32_t v = 0;
  try {
    v = TextToInt(text);
  } catch (const ConversionError& e) {
    if (!IsMessage(e.what(), text, "' は整数ではありません")) Broken("wrong integer message", text);
    return;
  }
  if (TextToInt(IntToText(v)) != v) Broken("integer round trip", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckFloat(text);
  CheckInt(text);
  return 0;
}
