#pragma once

namespace velmora {

/// Derivative callback: model record (passed through unchanged), time t,
/// state y (n doubles, read only), output dydt (n doubles, written in full).
using DerivativeFunc = void (*)(void* model, double t, const double* y, double* dydt);

/// One classic fourth-order Runge-Kutta step of size h from y at time t into
/// yout. f is called exactly four times (t, t+h/2, t+h/2, t+h); the last call is
/// made from y + k3. If f throws, the step ends at once and yout is untouched.
void RungeKutta4(void* model, double h, int n, DerivativeFunc f, double t, const double* y, double* yout);

}  // namespace velmora
