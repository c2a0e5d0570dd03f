#include "prepare_simulation_core.h"

#include "multi_body/pair_kernel.h"

namespace velmora {

// The answer is kept by the kernel; asking for it is what times the methods.
void PrepareSimulationCore() { PairKernelQuotientMethod(); }

}  // namespace velmora
