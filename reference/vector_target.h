#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

// Every vector kernel (the pair kernel, the inverse squares) is compiled for
// each instruction set Highway can target here and runs the widest one this
// processor supports, unless a test or benchmark forces another: these are
// the checks' view of that choice. (HWY_COMPILE_ALL_ATTAINABLE, which decides
// what is compiled, comes with velmora_sim.)

/// The instruction sets (Highway targets) the vector kernels are compiled for
/// and this processor runs, widest first.
std::vector<std::int64_t> VectorTargets();
const char* VectorTargetName(std::int64_t target);

/// For tests and benchmarks: every vector kernel runs target instead of the
/// widest supported one (nullopt restores that). Process-wide.
void ForceVectorTarget(std::optional<std::int64_t> target);

}  // namespace velmora
