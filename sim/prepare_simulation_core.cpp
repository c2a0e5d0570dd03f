#include "prepare_simulation_core.h"

#include "pair_quotient_method.h"

namespace velmora {

// The answer is kept by the kernel; asking for it is what times the methods.
void PrepareSimulationCore() { PairKernelQuotientMethod(); }

}  // namespace velmora
