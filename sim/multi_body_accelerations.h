#pragma once

#include <vector>

#include "multi_body_pair_kernel.h"
#include "state_layout.h"

namespace velmora {

/// The accelerations of the n bodies of state (4n values; the positions are
/// read) into dydt[2n .. 4n). With split, the pairs are split over two
/// threads; flags raised on either thread end up on the calling thread.
void ComputeMultiBodyAccelerations(int n, const double* mass, const double* state, double* dydt, bool split);

/// The accelerations as above, the pair work done by runPairs(work): the
/// positions are laid out by component, so that lanes load them directly, the
/// pair kernel adds into sums that start at 0, and the sums are copied out
/// into dydt.
template <class RunPairs>
void AccelerationsByComponent(int n, const double* mass, const double* state, double* dydt, RunPairs runPairs) {
  // Kept from one evaluation to the next (a step makes four): a fresh array
  // would be allocated, and its pages faulted in, every time.
  thread_local std::vector<double> columns;
  columns.assign(4 * static_cast<std::size_t>(n), 0.0);
  double* x = columns.data();
  double* y = x + n;
  double* ax = y + n;
  double* ay = ax + n;
  for (int i = 0; i < n; ++i) {
    x[i] = state[PositionIndex(i)];
    y[i] = state[PositionIndex(i) + 1];
  }
  MultiBodyPairWork work{n, x, y, mass, ax, ay, n, nullptr};
  runPairs(work);
  for (int i = 0; i < n; ++i) {
    dydt[VelocityIndex(i, n)] = ax[i];
    dydt[VelocityIndex(i, n) + 1] = ay[i];
  }
}

}  // namespace velmora
