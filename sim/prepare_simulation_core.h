#pragma once

namespace velmora {

/// Does at start-up what the core would otherwise do inside the first tick
/// that needs it: the pair kernel times its two ways of dividing on this
/// processor's instruction set (see FasterPairQuotientMethod). Call it once,
/// before the first step; later calls cost nothing.
void PrepareSimulationCore();

}  // namespace velmora
