#pragma once

#include "rule_sum.h"
#include "step_progress.h"

namespace velmora {

// One evaluation of the multi-body accelerations on the worker pool, and in
// an adaptive step's last evaluation the rule's sum over the same positions.
//
// The positions are laid out by component, so that lanes load them directly;
// each block of the pair work (pair_kernel.h) adds into sums that start at 0,
// which are then copied out into the derivative. The rule's sum
// (rule_sum.h) follows the pairs on as many threads, and only if the pairs
// raised no error: a failed evaluation fails the step whatever the sum gives.

/// The accelerations of the n bodies of state (4n values; the positions are
/// read) into dydt[2n .. 4n), the pairs split into `parts` blocks run on as
/// many threads; the flags raised on any of them end up on the calling
/// thread. With rule, and if the
/// accelerations raised no error flag, the rule's sum over the same positions
/// into *rule, its flags kept apart there. A watched step (progress not null)
/// reports its work and throws StepCancelled when it is cancelled.
void EvaluateMultiBody(int n, const double* mass, const double* state, double* dydt, int parts, StepProgress* progress,
                       RuleSum* rule);

/// The pair work one evaluation of n bodies in `parts` parts reports to a
/// watched step, the rule's sum not included (it reports 2 N (N - 1) / 2).
unsigned long long EvaluationWork(int n, int parts);

}  // namespace velmora
