#pragma once

namespace velmora {

/// The multi-body derivative as a competent scalar loop would write it, the
/// honest baseline beside the literal four-matrix form: each unordered pair
/// once, its distance cubed once, one division, and a symmetric update of the
/// two bodies. Its sums are regrouped, so its bits differ from the stated
/// algorithm's; it records no distances and checks no flags.
void PlainMultiBodyDerivative(void* model, double t, const double* y, double* dydt);

}  // namespace velmora
