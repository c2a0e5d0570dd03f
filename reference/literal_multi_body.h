#pragma once

namespace velmora {

struct MultiBodyModel;

/// The multi-body derivative exactly as the model states it, with four N x N
/// work matrices (DX, DY, the distances and their cubes; the distances' lower
/// triangle then goes to the model's pair table): the reference the fast
/// derivative must match bit for bit, and the baseline of its benchmark. Same
/// contract as MultiBodyDerivative, including the FloatingPointError.
void LiteralMultiBodyDerivative(void* model, double t, const double* y, double* dydt);

/// The adaptive step rule exactly as stated: one pow call per pair, added in
/// pair order. Same contract as MultiBodyAutoStep.
void LiteralMultiBodyAutoStep(MultiBodyModel& model);

}  // namespace velmora
