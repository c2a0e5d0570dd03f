#pragma once

namespace velmora {

// Where a body's values sit in a state vector of count bodies: all positions
// first, then all velocities in the same body order, each as x then y.
//
//   x0 y0 x1 y1 ... vx0 vy0 vx1 vy1 ...
//
// The velocities being the positions' derivative, the position half of a
// derivative is the velocity half of its state, in the same order.

/// The length of the position half, which is where the velocities begin.
constexpr int PositionComponents(int count) { return 2 * count; }
/// Every value of the state: positions and velocities.
constexpr int StateSize(int count) { return 2 * PositionComponents(count); }
/// Position x of body; position y follows it.
constexpr int PositionIndex(int body) { return 2 * body; }
/// Velocity x of body among count bodies; velocity y follows it.
constexpr int VelocityIndex(int body, int count) { return PositionComponents(count) + PositionIndex(body); }

}  // namespace velmora
