#pragma once

namespace velmora {

// The bodies for which the pair kernel may divide a pair's terms with one
// division: why their terms then lie in the method's operand range is the
// last part of the proof in shared_divisor_quotients-inl.h.

/// Whether the pair kernel may take one division per pair for these n bodies:
/// every position component and every mass is +-0 or of magnitude in
/// [2^-128, 2^128). Then every term's operands lie in the operand range
/// unless its pair's distance is zero.
bool BodiesSuitOneDivision(const double* x, const double* y, const double* mass, int n);

}  // namespace velmora
