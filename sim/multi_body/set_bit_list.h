#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmora {

// Lists of the positions of set bits, written without a branch per bit.

/// The positions of the set bits of each byte, lowest first, padded with 0.
inline constexpr auto kSetBitPositions = [] {
  std::array<std::array<std::uint16_t, 8>, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte)
    for (unsigned bit = 0, count = 0; bit < 8; ++bit)
      if ((byte >> bit) & 1u) table[byte][count++] = static_cast<std::uint16_t>(bit);
  return table;
}();

/// value in each of the four 16-bit parts of a word, as AppendSetBits takes
/// its base.
constexpr std::uint64_t InEachPart(std::uint16_t value) { return value * 0x0001'0001'0001'0001ULL; }

/// Appends base + the position of each set bit of `bits`, lowest first, at
/// list[count], and returns the new count; bases is InEachPart(base). It
/// always writes eight entries, so the list needs room for count + 8; base + 7
/// must fit 16 bits.
inline std::size_t AppendSetBits(std::uint8_t bits, std::uint64_t bases, std::uint16_t* list, std::size_t count) {
  // Eight 16-bit positions as two words: base is added to four positions at
  // once, with no carry from one to the next.
  std::uint64_t positions[2];
  std::memcpy(positions, kSetBitPositions[bits].data(), sizeof positions);
  positions[0] += bases;
  positions[1] += bases;
  std::memcpy(list + count, positions, sizeof positions);
  return count + static_cast<std::size_t>(std::popcount(bits));
}

}  // namespace velmora
