#pragma once

namespace velmora {

/// Whether the pair kernel may take one division per pair for these n bodies:
/// every position component and every mass is +-0 or of magnitude in
/// [2^-128, 2^128). Then every term's operands lie in the operand range
/// unless its pair's distance is zero.
bool BodiesSuitOneDivision(const double* x, const double* y, const double* mass, int n);

}  // namespace velmora
