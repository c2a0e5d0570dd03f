#pragma once

#include <vector>

#include "multi_body_model.h"

namespace velmora {

/// The model with the pair distances recorded as stated, every one kept from
/// one evaluation for the rule: the literal derivative writes them, the
/// literal rule reads them.
struct LiteralMultiBodyModel : MultiBodyModel {
  std::vector<double> Distance;  // N (N - 1) / 2, in pair order (pair_order.h)
};

/// The multi-body derivative exactly as the model states it, with four N x N
/// work matrices (DX, DY, the distances and their cubes; the distances' lower
/// triangle then goes to the model's Distance): the reference the fast
/// derivative must match bit for bit, and the baseline of its benchmark. Same
/// contract as MultiBodyDerivative, including the FloatingPointError, over a
/// LiteralMultiBodyModel.
void LiteralMultiBodyDerivative(void* record, double t, const double* y, double* dydt);

/// The adaptive step rule exactly as stated: one pow call per pair, added in
/// pair order over the recorded distances. Same contract as MultiBodyAutoStep.
void LiteralMultiBodyAutoStep(LiteralMultiBodyModel& model);

}  // namespace velmora
