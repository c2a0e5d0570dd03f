#include "vector_target.h"

#include <hwy/targets.h>

namespace velmora {

std::vector<std::int64_t> VectorTargets() { return hwy::SupportedAndGeneratedTargets(); }

const char* VectorTargetName(std::int64_t target) { return hwy::TargetName(target); }

void ForceVectorTarget(std::optional<std::int64_t> target) { hwy::SetSupportedTargetsForTest(target.value_or(0)); }

}  // namespace velmora
