#pragma once

// Integers of any size for exact references in tests: a sign and a magnitude in 32-bit limbs, so that a limb
// product with its carries fits a 64-bit integer on every target. Only what exact geometry on doubles needs:
// a double times 2^1074 (an integer for every finite double), sums, products and comparisons. Schoolbook
// arithmetic: the operands here have a few thousand bits.

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace velmora {

class BigInteger {
 public:
  BigInteger() = default;

  /// value * 2^1074, exactly; value is finite.
  static BigInteger FromScaledDouble(double value) {
    BigInteger result;
    if (value == 0) return result;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);  // in [1/2, 1)
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    int shift = exponent - 53 + 1074;
    if (shift < 0) {  // a subnormal: the dropped bits are zero
      mantissa >>= -shift;
      shift = 0;
    }
    result.limbs_.assign(static_cast<std::size_t>(shift / 32) + 3, 0);
    const int bit = shift % 32;
    const std::size_t first = static_cast<std::size_t>(shift / 32);
    // The 53-bit mantissa shifted by up to 31 bits spans three limbs.
    result.limbs_[first] = static_cast<std::uint32_t>(mantissa << bit);
    result.limbs_[first + 1] = static_cast<std::uint32_t>((mantissa << bit) >> 32);
    result.limbs_[first + 2] = static_cast<std::uint32_t>(bit == 0 ? 0 : mantissa >> (64 - bit));
    result.negative_ = value < 0;
    result.Trim();
    return result;
  }

  int Sign() const { return limbs_.empty() ? 0 : negative_ ? -1 : 1; }

  BigInteger operator-() const {
    BigInteger result = *this;
    result.negative_ = !negative_ && !limbs_.empty();
    return result;
  }

  friend BigInteger operator+(const BigInteger& a, const BigInteger& b) {
    if (a.negative_ == b.negative_) return WithSign(AddMagnitudes(a.limbs_, b.limbs_), a.negative_);
    if (CompareMagnitudes(a.limbs_, b.limbs_) >= 0)
      return WithSign(SubtractMagnitudes(a.limbs_, b.limbs_), a.negative_);
    return WithSign(SubtractMagnitudes(b.limbs_, a.limbs_), b.negative_);
  }
  friend BigInteger operator-(const BigInteger& a, const BigInteger& b) { return a + -b; }

  friend BigInteger operator*(const BigInteger& a, const BigInteger& b) {
    if (a.limbs_.empty() || b.limbs_.empty()) return {};
    std::vector<std::uint32_t> product(a.limbs_.size() + b.limbs_.size(), 0);
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
        // At most (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1.
        const std::uint64_t sum = std::uint64_t{a.limbs_[i]} * b.limbs_[j] + product[i + j] + carry;
        product[i + j] = static_cast<std::uint32_t>(sum);
        carry = sum >> 32;
      }
      product[i + b.limbs_.size()] = static_cast<std::uint32_t>(carry);
    }
    return WithSign(std::move(product), a.negative_ != b.negative_);
  }

  friend std::strong_ordering operator<=>(const BigInteger& a, const BigInteger& b) {
    if (a.Sign() != b.Sign()) return a.Sign() <=> b.Sign();
    const int magnitudeOrder = CompareMagnitudes(a.limbs_, b.limbs_);
    return (a.negative_ ? -magnitudeOrder : magnitudeOrder) <=> 0;
  }
  friend bool operator==(const BigInteger& a, const BigInteger& b) = default;

 private:
  using Limbs = std::vector<std::uint32_t>;

  static BigInteger WithSign(Limbs magnitude, bool negative) {
    BigInteger result;
    result.limbs_ = std::move(magnitude);
    result.Trim();
    result.negative_ = negative && !result.limbs_.empty();
    return result;
  }

  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  static int CompareMagnitudes(const Limbs& a, const Limbs& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;) {
      if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
  }

  static Limbs AddMagnitudes(const Limbs& a, const Limbs& b) {
    Limbs sum(std::max(a.size(), b.size()) + 1, 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < sum.size(); ++i) {
      carry += std::uint64_t{i < a.size() ? a[i] : 0u} + (i < b.size() ? b[i] : 0u);
      sum[i] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    return sum;
  }

  /// a - b for a >= b.
  static Limbs SubtractMagnitudes(const Limbs& a, const Limbs& b) {
    Limbs difference(a.size(), 0);
    std::uint32_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const std::uint64_t taken = std::uint64_t{i < b.size() ? b[i] : 0u} + borrow;
      borrow = a[i] < taken ? 1 : 0;
      difference[i] = static_cast<std::uint32_t>((std::uint64_t{borrow} << 32) + a[i] - taken);
    }
    return difference;
  }

  Limbs limbs_;  // least significant first, no zero limb at the top
  bool negative_ = false;
};

}  // namespace velmora
