#pragma once

// The process's worker threads for multi-body work.
//
// One worker per CPU the process may run on beyond the calling thread: the
// CPUs of its affinity mask (on Windows, the process affinity), fewer when a
// control group's CPU quota (cgroup v2 cpu.max, v1 cpu.cfs_quota_us) allows
// less, read once. On one CPU there is no worker. The workers start on first
// use, more of them when a job asks for more parts than there are (tests force
// counts above the CPUs), and are joined when the process exits.
//
// A job is split into parts, part 0 run by the calling thread and part k by
// worker k - 1; RunParts returns when every part is done. A worker that has
// finished spins for a short while before it sleeps: a step hands out four
// jobs in quick succession, and waking a sleeping thread costs as much as the
// pair work of a few hundred bodies. Floating-point flags are per thread: the
// flags each worker's part raised are handed back to the caller. Calls from
// several threads (two models stepped at once) are served one after the other.

#include <cstdint>

namespace velmora {

/// Part `part` of a job over `context`. Worker parts must not throw.
using PartWork = void (*)(void* context, int part);

/// The CPUs this process may run on: at least 1.
int AvailableCpus();

/// Runs work(context, k) for k in [0, parts): part 0 on the calling thread,
/// the others on workers. Returns the floating-point flags the workers'
/// parts raised (the caller's own stay on its thread). If part 0 throws, the
/// other parts are still waited for before the exception leaves.
int RunParts(PartWork work, void* context, int parts);

}  // namespace velmora
