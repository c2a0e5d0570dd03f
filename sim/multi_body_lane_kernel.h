#pragma once

// The body-per-lane kernel, written once over a Lanes type that wraps one
// instruction set's vector of doubles. Include it only from a kernel source
// whose Lanes type has internal linkage, so that every instantiation stays in
// the source compiled for its instruction set.
//
// Each lane is one body i and walks j = 0 .. N-1 in increasing order, so its
// running sum is exactly the stated one. Each pair keeps the stated form of
// its term: the difference xi - xj and sum - term when j < i, xj - xi and
// term + sum when j > i (these differ from each other only in zero signs), so
// that identity with the stated algorithm needs no argument about signed
// zeros. Squares do not depend on the sign of the difference, so the distance
// lane i computes for j is the one lane j computes for i.
//
// The bodies j before the block are below every lane's i and the bodies after
// it above, so those two runs need no per-lane choice. The few pairs inside the
// block, where the choice differs per lane and the self pair must be skipped
// (it would be 0/0), run lane by lane in scalar code.
//
// Lanes past the last body repeat it: in the vector run before the block they
// only evaluate pairs that a real lane evaluates too, so they raise no
// floating-point flag that the real work would not, and their results are
// dropped. That last block has no bodies after it.

#include "multi_body_kernel.h"

namespace multi_body_lanes {

template <class Lanes>
struct BlockKernel {
  using V = typename Lanes::V;
  static constexpr int kWidth = Lanes::kWidth;

  // One pair's term in scalar code, for the pairs inside a block. A member, so
  // that it is compiled for this kernel's instruction set only.
  struct PairTerm {
    double distance, ax, ay;
  };
  static PairTerm ScalarTerm(double dx, double dy, double mass) {
    const double r = __builtin_sqrt(dx * dx + dy * dy);
    const double cube = r * r * r;
    return {r, mass * dx / cube, mass * dy / cube};
  }

  const MultiBodyKernelArgs& args;

  double X(int body) const { return args.state[2 * body]; }
  double Y(int body) const { return args.state[2 * body + 1]; }

  void Run(int begin, int end) const {
    for (int first = begin; first < end; first += kWidth) {
      const int lanes = end - first < kWidth ? end - first : kWidth;
      RunBlock(first, lanes);
    }
  }

  void RunBlock(int first, int lanes) const {
    const int n = args.count;
    alignas(64) double xi[kWidth], yi[kWidth], ax[kWidth], ay[kWidth];
    for (int k = 0; k < kWidth; ++k) {
      const int body = first + (k < lanes ? k : lanes - 1);
      xi[k] = X(body);
      yi[k] = Y(body);
    }
    const V laneX = Lanes::Load(xi), laneY = Lanes::Load(yi);

    V sumX = Lanes::Zero(), sumY = Lanes::Zero();
    for (int j = 0; j < first; ++j) {
      const V dx = Lanes::Sub(laneX, Lanes::Broadcast(X(j)));
      const V dy = Lanes::Sub(laneY, Lanes::Broadcast(Y(j)));
      const V r = Lanes::Sqrt(Lanes::Add(Lanes::Mul(dx, dx), Lanes::Mul(dy, dy)));
      const V cube = Lanes::Mul(Lanes::Mul(r, r), r);
      const V mass = Lanes::Broadcast(args.mass[j]);
      sumX = Lanes::Sub(sumX, Lanes::Div(Lanes::Mul(mass, dx), cube));
      sumY = Lanes::Sub(sumY, Lanes::Div(Lanes::Mul(mass, dy), cube));
    }
    Lanes::Store(ax, sumX);
    Lanes::Store(ay, sumY);

    const int blockEnd = first + kWidth < n ? first + kWidth : n;
    for (int k = 0; k < lanes; ++k) AddPairsInsideBlock(first + k, first, blockEnd, ax[k], ay[k]);

    sumX = Lanes::Load(ax);
    sumY = Lanes::Load(ay);
    AddPairsAfterBlock(first, laneX, laneY, sumX, sumY);
    Lanes::Store(ax, sumX);
    Lanes::Store(ay, sumY);

    double* acceleration = args.derivative + 2 * n;
    for (int k = 0; k < lanes; ++k) {
      acceleration[2 * (first + k)] = ax[k];
      acceleration[2 * (first + k) + 1] = ay[k];
    }
  }

  void AddPairsInsideBlock(int i, int blockBegin, int blockEnd, double& sumX, double& sumY) const {
    for (int j = blockBegin; j < blockEnd; ++j) {
      if (j < i) {
        const PairTerm t = ScalarTerm(X(i) - X(j), Y(i) - Y(j), args.mass[j]);
        sumX = sumX - t.ax;
        sumY = sumY - t.ay;
      } else if (j > i) {
        const PairTerm t = ScalarTerm(X(j) - X(i), Y(j) - Y(i), args.mass[j]);
        args.distanceRows[j][i] = t.distance;
        sumX = t.ax + sumX;
        sumY = t.ay + sumY;
      }
    }
  }

  // Only the last block of the bodies can have fewer than kWidth lanes, and it
  // has no bodies after it: every store here covers kWidth real columns.
  void AddPairsAfterBlock(int first, V laneX, V laneY, V& sumX, V& sumY) const {
    const double* positions = args.state;
    const double* masses = args.mass;
    double* const* rows = args.distanceRows;
    const int n = args.count;
    for (int j = first + kWidth; j < n; ++j) {
      const V dx = Lanes::Sub(Lanes::Broadcast(positions[2 * j]), laneX);
      const V dy = Lanes::Sub(Lanes::Broadcast(positions[2 * j + 1]), laneY);
      const V r = Lanes::Sqrt(Lanes::Add(Lanes::Mul(dx, dx), Lanes::Mul(dy, dy)));
      Lanes::StoreUnaligned(rows[j] + first, r);
      const V cube = Lanes::Mul(Lanes::Mul(r, r), r);
      const V mass = Lanes::Broadcast(masses[j]);
      sumX = Lanes::Add(Lanes::Div(Lanes::Mul(mass, dx), cube), sumX);
      sumY = Lanes::Add(Lanes::Div(Lanes::Mul(mass, dy), cube), sumY);
    }
  }
};

}  // namespace multi_body_lanes
