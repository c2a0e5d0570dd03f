#pragma once

#include <cstddef>
#include <cstdlib>
#include <string_view>

namespace velmora {

/// Whether the tests run many times slower than natively: under an emulator
/// (arm64 on QEMU) or a sanitizer, or unoptimised, as the arm64, asan and
/// debug test presets say with VELMORA_SLOW_RUN=1. The checks whose cost grows
/// with their size then take sizes and input counts chosen to reach every path
/// of the code (every tail, mask and hand-over, which is what an emulated
/// instruction set or a sanitizer has to see) at a fraction of the cost; the
/// native Release run checks the arithmetic on the full counts.
inline bool SlowRun() {
  const char* value = std::getenv("VELMORA_SLOW_RUN");
  return value != nullptr && std::string_view(value) != "" && std::string_view(value) != "0";
}

/// How many random inputs a check of a vector shortcut against the exact
/// operation takes on one instruction set: a hundred million on the widest,
/// ten million on the others, a million in a slow run.
inline std::size_t RandomInputsPerTarget(bool widestTarget) {
  if (SlowRun()) return 1'000'000;
  return widestTarget ? 100'000'000 : 10'000'000;
}

}  // namespace velmora
