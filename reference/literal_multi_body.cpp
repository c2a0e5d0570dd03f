#include "literal_multi_body.h"

#include <cmath>

#include "buffers.h"
#include "floating_point_error.h"
#include "multi_body/pair_order.h"

namespace velmora {

namespace {

// Releases a work matrix on every path, also when a later allocation fails.
struct WorkMatrix {
  Matrix m;
  explicit WorkMatrix(int n) : m(AllocMatrix(n, n)) {}
  ~WorkMatrix() { FreeMatrix(m); }
  WorkMatrix(const WorkMatrix&) = delete;
  WorkMatrix& operator=(const WorkMatrix&) = delete;
};

}  // namespace

void LiteralMultiBodyDerivative(void* record, double /*t*/, const double* y, double* dydt) {
  auto& model = *static_cast<LiteralMultiBodyModel*>(record);
  const int n = model.Count;
  const double* m = model.Mass;
  {
    // The distance matrix as stated; its lower triangle goes to the model's
    // record at the end.
    WorkMatrix dxWork(n), dyWork(n), c3Work(n), distanceWork(n);
    Matrix DX = dxWork.m, DY = dyWork.m, C3 = c3Work.m, Distance = distanceWork.m;
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j) {
        DX[j][i] = y[2 * j] - y[2 * i];
        DY[j][i] = y[2 * j + 1] - y[2 * i + 1];
        Distance[j][i] = std::sqrt(DX[j][i] * DX[j][i] + DY[j][i] * DY[j][i]);
        C3[j][i] = Distance[j][i] * Distance[j][i] * Distance[j][i];
      }
    }
    for (int i = 0; i < n; ++i) {
      dydt[2 * i] = y[2 * (n + i)];
      dydt[2 * i + 1] = y[2 * (n + i) + 1];
    }
    for (int i = 0; i < n; ++i) {
      double& ax = dydt[2 * (n + i)];
      double& ay = dydt[2 * (n + i) + 1];
      ax = 0.0;
      ay = 0.0;
      for (int j = 0; j < i; ++j) {
        ax = ax - m[j] * DX[i][j] / C3[i][j];
        ay = ay - m[j] * DY[i][j] / C3[i][j];
      }
      for (int j = i + 1; j < n; ++j) {
        ax = m[j] * DX[j][i] / C3[j][i] + ax;
        ay = m[j] * DY[j][i] / C3[j][i] + ay;
      }
    }
    model.Distance.resize(PairCount(n));
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) model.Distance[PairIndex(n, i, j)] = Distance[j][i];
  }
  ThrowOnFloatingPointError("the literal multi-body derivative");
}

void LiteralMultiBodyAutoStep(LiteralMultiBodyModel& model) {
  const int n = model.Count;
  // The sum in its own variable: a failed rule leaves Step as it was.
  double sum = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) sum = sum + std::pow(model.Distance[PairIndex(n, i, j)], -2.0);
  double step = model.StepCoef / sum;
  ComputeBeforeFlagTest(step);
  ThrowOnFloatingPointError("the literal adaptive step rule");
  model.Step = step;
}

}  // namespace velmora
