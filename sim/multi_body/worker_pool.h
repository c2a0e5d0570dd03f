#pragma once

// The process's worker threads for multi-body work.
//
// One worker per CPU the process may run on beyond the calling thread: the
// CPUs of its affinity mask (on Windows, the process affinity), fewer when a
// control group's CPU quota (cgroup v2 cpu.max, v1 cpu.cfs_quota_us) allows
// less, read once. On one CPU there is no worker. The workers start on first
// use, more of them when a job asks for more threads than there are (tests
// force counts above the CPUs), and are joined when the process exits.
//
// A job is shared, not dealt out: the calling thread and the workers that
// join it all run the same function, which takes its pieces of work from the
// job itself (an atomic counter of blocks or segments), so that the job is
// done when its pieces are, whoever did them. A worker that has not joined by
// the time the caller has run out of pieces is not waited for: a worker whose
// CPU is busy with another program holds up nothing but its own piece, which
// it took. The caller then waits only for the workers that joined.
//
// A worker that has finished spins for a short while before it sleeps: a step
// hands out several jobs in quick succession, and waking a sleeping thread
// costs as much as the pair work of a few hundred bodies. Floating-point flags
// are per thread: the flags each joining worker raised are handed back to the
// caller. Calls from several threads (two models stepped at once) are served
// one after the other.

namespace velmora {

/// One share of a job over `context`: takes pieces of the work from the
/// context until none are left. Run by the caller and by each worker that
/// joins. Must not throw on a worker.
using SharedWork = void (*)(void* context);

/// The CPUs this process may run on: at least 1.
int AvailableCpus();

/// Runs work(context) on the calling thread and on up to `threads` - 1
/// workers that join while the caller's own share runs. Returns the
/// floating-point flags the workers' shares raised (the caller's stay on its
/// thread) once the caller's share has returned and every worker that joined
/// has. If the caller's share throws, the joined workers are still waited
/// for before the exception leaves.
int RunShared(SharedWork work, void* context, int threads);

}  // namespace velmora
