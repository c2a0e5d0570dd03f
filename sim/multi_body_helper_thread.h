#pragma once

#include "multi_body_kernel.h"

/// Runs kernel over bodies [0, split) on the calling thread and over
/// [split, Count) on one persistent helper thread, and returns when both are
/// done. The floating-point flags raised on the helper are raised on the
/// calling thread too, so that the caller sees what one thread would have
/// raised. Calls from several threads are served one after the other.
void RunKernelOnTwoThreads(MultiBodyKernel kernel, const MultiBodyKernelArgs& args, int split);
