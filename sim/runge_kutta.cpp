#include "runge_kutta.h"

#include "buffers.h"

namespace velmora {

namespace {

// Owns one work vector for the length of a step, so that it is released on
// every path, also when the derivative throws.
class WorkVector {
 public:
  explicit WorkVector(int n) : data_(AllocVector(n)) {}
  ~WorkVector() { FreeVector(data_); }
  WorkVector(const WorkVector&) = delete;
  WorkVector& operator=(const WorkVector&) = delete;
  double& operator[](int i) { return data_[i]; }
  double* get() { return data_; }

 private:
  Vector data_;
};

}  // namespace

void RungeKutta4(void* model, double h, int n, DerivativeFunc f, double t, const double* y, double* yout) {
  // Declared in reverse so that destruction frees k1, k2, k3, w, d: the order
  // in which the integration step, as the program's documents define it,
  // releases its work vectors. No result depends on it; it keeps the step
  // comparable, line by line, with that definition.
  WorkVector d(n);
  WorkVector w(n);
  WorkVector k3(n);
  WorkVector k2(n);
  WorkVector k1(n);

  f(model, t, y, d.get());
  for (int i = 0; i < n; ++i) {
    k1[i] = h * d[i];
    w[i] = 0.5 * k1[i] + y[i];
  }
  f(model, t + 0.5 * h, w.get(), d.get());
  for (int i = 0; i < n; ++i) {
    k2[i] = h * d[i];
    w[i] = 0.5 * k2[i] + y[i];
  }
  f(model, t + 0.5 * h, w.get(), d.get());
  for (int i = 0; i < n; ++i) {
    k3[i] = h * d[i];
    w[i] = y[i] + k3[i];
  }
  f(model, t + h, w.get(), d.get());
  constexpr double kOneSixth = 1.0 / 6.0;
  for (int i = 0; i < n; ++i) {
    // Summed left to right; the fourth increment h * d[i] is not stored.
    yout[i] = (2.0 * k2[i] + k1[i] + 2.0 * k3[i] + h * d[i]) * kOneSixth + y[i];
  }
}

}  // namespace velmora
