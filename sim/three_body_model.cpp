#include "three_body_model.h"

#include <cmath>

#include "advance.h"
#include "floating_point_error.h"

namespace velmora {

void ThreeBodyDerivative(void* record, double /*t*/, const double* y, double* dydt) {
  auto& model = *static_cast<ThreeBodyModel*>(record);
  const double d12x = y[2] - y[0], d12y = y[3] - y[1];
  const double d13x = y[4] - y[0], d13y = y[5] - y[1];
  const double d23x = y[4] - y[2], d23y = y[5] - y[3];

  const double r12 = std::sqrt(d12x * d12x + d12y * d12y);
  model.Distance[0] = r12;
  const double c12 = r12 * r12 * r12;
  const double r13 = std::sqrt(d13x * d13x + d13y * d13y);
  model.Distance[1] = r13;
  const double c13 = r13 * r13 * r13;
  const double r23 = std::sqrt(d23x * d23x + d23y * d23y);
  model.Distance[2] = r23;
  const double c23 = r23 * r23 * r23;

  for (int i = 0; i < 6; ++i) dydt[i] = y[6 + i];

  const double m1 = model.Mass[0], m2 = model.Mass[1], m3 = model.Mass[2];
  // Each pair's vector serves both bodies with opposite signs; every term is
  // (mass * difference) / cube.
  dydt[6] = m2 * d12x / c12 + m3 * d13x / c13;
  dydt[7] = m2 * d12y / c12 + m3 * d13y / c13;
  dydt[8] = -m1 * d12x / c12 + m3 * d23x / c23;
  dydt[9] = -m1 * d12y / c12 + m3 * d23y / c23;
  dydt[10] = -m1 * d13x / c13 - m2 * d23x / c23;
  dydt[11] = -m1 * d13y / c13 - m2 * d23y / c23;

  ThrowOnFloatingPointError("the three-body derivative");
}

void ThreeBodyAutoStep(ThreeBodyModel& model) {
  const double sum =
      std::pow(model.Distance[0], -2.0) + std::pow(model.Distance[1], -2.0) + std::pow(model.Distance[2], -2.0);
  double step = model.StepCoef / sum;
  ComputeBeforeFlagTest(step);
  ThrowOnFloatingPointError("the adaptive step rule", kNoPairForTheAdaptiveStep);
  model.Step = step;
}

void Advance(ThreeBodyModel& model) {
  AdvanceModel(model, ThreeBodyModel::kStateSize, &model, ThreeBodyDerivative, ThreeBodyAutoStep);
}

}  // namespace velmora
