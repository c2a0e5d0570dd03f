#include "pair_quotient_method.h"

#include <atomic>

namespace velmora {

namespace {
std::atomic<PairQuotientMethod> forcedMethod{PairQuotientMethod::kAuto};
}  // namespace

void ForcePairQuotientMethod(PairQuotientMethod method) { forcedMethod = method; }

PairQuotientMethod ForcedPairQuotientMethod() { return forcedMethod.load(); }

}  // namespace velmora
