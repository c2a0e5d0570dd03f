#include "runge_kutta.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Records every call and answers dy/dt = rate * y.
struct Recorder {
  double rate = 1.0;
  int throwOnCall = 0;
  std::vector<double> times;
  std::vector<double> firstY;
};

void Exponential(void* model, double t, const double* y, double* dydt) {
  auto& r = *static_cast<Recorder*>(model);
  r.times.push_back(t);
  r.firstY.push_back(y[0]);
  if (static_cast<int>(r.times.size()) == r.throwOnCall) throw std::runtime_error("derivative failed");
  dydt[0] = r.rate * y[0];
  dydt[1] = r.rate * y[1];
}

}  // namespace

TEST(RungeKutta4, EvaluatesFourTimesAtTheClassicPoints) {
  Recorder r;
  const double y[2] = {1.0, 2.0};
  double out[2];
  RungeKutta4(&r, 0.5, 2, Exponential, 3.0, y, out);
  EXPECT_EQ(r.times, (std::vector<double>{3.0, 3.25, 3.25, 3.5}));
  // y + k1/2, y + k2/2, y + k3 for dy/dt = y, h = 0.5
  EXPECT_EQ(r.firstY, (std::vector<double>{1.0, 1.25, 1.3125, 1.65625}));
  // 1 + h + h^2/2 + h^3/6 + h^4/24 for h = 0.5
  EXPECT_DOUBLE_EQ(out[0], 1.6484375);
  EXPECT_DOUBLE_EQ(out[1], 2 * 1.6484375);
}

TEST(RungeKutta4, ZeroStepGivesBackTheStateAndStillEvaluatesFourTimes) {
  Recorder r;
  const double y[2] = {-0.0, 1e300};
  double out[2] = {9, 9};
  RungeKutta4(&r, 0.0, 2, Exponential, 0.0, y, out);
  EXPECT_EQ(r.times.size(), 4u);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 1e300);
}

TEST(RungeKutta4, NegativeStepIntegratesBackwards) {
  Recorder r;
  const double y[2] = {1.0, 1.0};
  double forward[2], back[2];
  RungeKutta4(&r, 0.01, 2, Exponential, 0.0, y, forward);
  RungeKutta4(&r, -0.01, 2, Exponential, 0.01, forward, back);
  EXPECT_NEAR(back[0], 1.0, 1e-11);
}

TEST(RungeKutta4, EmptyStateStillCallsTheDerivative) {
  Recorder r;
  RungeKutta4(&r, 1.0, 0, [](void* m, double t, const double*, double*) {
    static_cast<Recorder*>(m)->times.push_back(t);
  }, 0.0, nullptr, nullptr);
  EXPECT_EQ(r.times.size(), 4u);
}

TEST(RungeKutta4, AFailingDerivativeLeavesTheOutputUntouched) {
  for (int failing = 1; failing <= 4; ++failing) {
    SCOPED_TRACE(failing);
    Recorder r;
    r.throwOnCall = failing;
    const double y[2] = {1.0, 2.0};
    double out[2] = {7.0, 8.0};
    EXPECT_THROW(RungeKutta4(&r, 0.1, 2, Exponential, 0.0, y, out), std::runtime_error);
    EXPECT_EQ(r.times.size(), static_cast<size_t>(failing));
    EXPECT_EQ(out[0], 7.0);
    EXPECT_EQ(out[1], 8.0);
  }
}
