#include "runge_kutta.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace velmora {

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
  RungeKutta4(
      &r, 1.0, 0, [](void* m, double t, const double*, double*) { static_cast<Recorder*>(m)->times.push_back(t); }, 0.0,
      nullptr, nullptr);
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

namespace {

// dy/dt = a * y + b per component, with coefficients that are not binary
// fractions, so that every rounding of the step shows in the result.
struct Affine {
  std::vector<double> a, b;
};

void AffineDerivative(void* model, double, const double* y, double* dydt) {
  const auto& f = *static_cast<const Affine*>(model);
  for (std::size_t i = 0; i < f.a.size(); ++i) dydt[i] = f.a[i] * y[i] + f.b[i];
}

}  // namespace

// The stated step, written out: the final sum 2 k2 + k1 + 2 k3 + h d from left
// to right, times the constant one sixth. Dividing by 6, or adding 2 k2 + 2 k3
// first, changes the last bit of some of these components.
TEST(RungeKutta4, FinalSumIsTakenInTheStatedOrderAndTimesOneSixth) {
  constexpr int n = 64;
  Affine f;
  std::vector<double> y(n);
  for (int i = 0; i < n; ++i) {
    f.a.push_back(0.3 + 0.07 * i);
    f.b.push_back(-1.1 / (i + 3));
    y[i] = 0.1 * (i + 1) - 2.0 / 3.0;
  }
  const double h = 0.37;
  std::vector<double> d(n), k1(n), k2(n), k3(n), w(n), expected(n);
  AffineDerivative(&f, 0.0, y.data(), d.data());
  for (int i = 0; i < n; ++i) {
    k1[i] = h * d[i];
    w[i] = 0.5 * k1[i] + y[i];
  }
  AffineDerivative(&f, 0.0, w.data(), d.data());
  for (int i = 0; i < n; ++i) {
    k2[i] = h * d[i];
    w[i] = 0.5 * k2[i] + y[i];
  }
  AffineDerivative(&f, 0.0, w.data(), d.data());
  for (int i = 0; i < n; ++i) {
    k3[i] = h * d[i];
    w[i] = y[i] + k3[i];
  }
  AffineDerivative(&f, 0.0, w.data(), d.data());
  const double oneSixth = 1.0 / 6.0;
  for (int i = 0; i < n; ++i) expected[i] = (((2.0 * k2[i] + k1[i]) + 2.0 * k3[i]) + h * d[i]) * oneSixth + y[i];

  std::vector<double> out(n);
  RungeKutta4(&f, h, n, AffineDerivative, 0.0, y.data(), out.data());
  for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], expected[i]) << "component " << i;
}

}  // namespace velmora
