#include "worker_pool.h"

#include "preconditions.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfenv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif

namespace velmora {

namespace {

// CPUs in the affinity mask of the process.
int AffinityCpus() {
#if defined(_WIN32)
  DWORD_PTR processMask = 0, systemMask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) && processMask != 0)
    return std::popcount(static_cast<std::uint64_t>(processMask));
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Whole CPUs a control group's quota allows (rounded up: a quota of 1.5 CPUs
// keeps two threads busy three quarters of the time), or 0 for no quota.
int QuotaCpus() {
#if defined(_WIN32)
  return 0;
#else
  const auto cpus = [](long long quota, long long period) {
    return quota > 0 && period > 0 ? static_cast<int>((quota + period - 1) / period) : 0;
  };
  // cgroup v2: "max 100000" or "150000 100000".
  if (std::ifstream file("/sys/fs/cgroup/cpu.max"); file) {
    std::string quota;
    long long period = 0;
    if (file >> quota >> period && quota != "max") return cpus(std::atoll(quota.c_str()), period);
    return 0;
  }
  // cgroup v1: -1 for none.
  std::ifstream quotaFile("/sys/fs/cgroup/cpu/cpu.cfs_quota_us"), periodFile("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
  long long quota = 0, period = 0;
  if (quotaFile >> quota && periodFile >> period) return cpus(quota, period);
  return 0;
#endif
}

/// Tells the processor that this thread only waits, so that a thread sharing
/// its core runs at full speed meanwhile.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Spins for at most `limit` until done() holds; returns whether it does.
template <class Done>
bool SpinFor(std::chrono::microseconds limit, Done done) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (int spins = 0; spins < 64; ++spins) {
      if (done()) return true;
      CpuRelax();
    }
    if (std::chrono::steady_clock::now() >= until) return done();
  }
}

constexpr std::chrono::microseconds kSpinBeforeSleeping{200};

// The workers and the job they share. A job is published by raising
// generation_ with its count of helpers; a worker joins while the job is open
// and fewer than that many have joined, counting itself in active_, and
// leaves counting itself out. The caller closes the job when its own share is
// done, so that late workers pass it by, and waits for active_ to reach 0.
class Pool {
 public:
  ~Pool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    posted_.notify_all();
    for (auto& worker : workers_) worker->thread.join();
  }

  int Run(SharedWork work, void* context, int threads) {
    std::lock_guard serial(oneJobAtATime_);
    Grow(threads - 1);
    {
      std::lock_guard lock(mutex_);
      work_ = work;
      context_ = context;
      seats_ = threads - 1;
      open_ = true;
      flags_ = 0;
      generation_.fetch_add(1, std::memory_order_release);
    }
    posted_.notify_all();
    // Closes the job and waits for the workers in it also when the caller's
    // share throws, so that none outlives the context it works on.
    struct CloseAndWait {
      Pool& pool;
      ~CloseAndWait() { pool.CloseAndWaitForWorkers(); }
    } close{*this};
    work(context);
    close.pool.CloseAndWaitForWorkers();
    std::lock_guard lock(mutex_);
    return flags_;
  }

 private:
  struct Worker {
    std::thread thread;
  };

  void Grow(int count) {
    while (static_cast<int>(workers_.size()) < count) {
      workers_.push_back(std::make_unique<Worker>());
      // Read here, before the job is published: the new thread may start
      // only after that, and must still see the job.
      const std::uint64_t seen = generation_.load(std::memory_order_acquire);
      workers_.back()->thread = std::thread([this, seen] { Serve(seen); });
    }
  }

  void CloseAndWaitForWorkers() {
    {
      std::lock_guard lock(mutex_);
      open_ = false;
    }
    const auto done = [this] { return active_.load(std::memory_order_acquire) == 0; };
    if (SpinFor(kSpinBeforeSleeping, done)) return;
    std::unique_lock lock(mutex_);
    finished_.wait(lock, done);
  }

  // seen: the last job published before this worker was created.
  void Serve(std::uint64_t seen) {
    for (;;) {
      const auto posted = [&] { return generation_.load(std::memory_order_acquire) != seen; };
      SpinFor(kSpinBeforeSleeping, posted);
      SharedWork work = nullptr;
      void* context = nullptr;
      {
        std::unique_lock lock(mutex_);
        posted_.wait(lock, [&] { return stopping_ || posted(); });
        if (stopping_) return;
        seen = generation_.load(std::memory_order_relaxed);
        if (!open_ || seats_ == 0) continue;
        --seats_;
        active_.fetch_add(1, std::memory_order_relaxed);
        work = work_;
        context = context_;
      }
      // Flags are per thread: start clean so that only this share's are reported.
      std::feclearexcept(FE_ALL_EXCEPT);
      work(context);
      const int flags = std::fetestexcept(FE_ALL_EXCEPT);
      {
        // Under the lock, so that a caller about to sleep cannot miss it.
        std::lock_guard lock(mutex_);
        flags_ |= flags;
        if (active_.fetch_sub(1, std::memory_order_acq_rel) == 1) finished_.notify_one();
      }
    }
  }

  std::mutex oneJobAtATime_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::condition_variable finished_;
  SharedWork work_ = nullptr;
  void* context_ = nullptr;
  int seats_ = 0;      // workers that may still join the job
  bool open_ = false;  // until the caller's share is done
  int flags_ = 0;      // raised by the shares of the workers that joined
  bool stopping_ = false;
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<int> active_{0};
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace

int AvailableCpus() {
  static const int cpus = [] {
    const int affinity = AffinityCpus();
    const int quota = QuotaCpus();
    return quota > 0 ? std::min(affinity, quota) : affinity;
  }();
  return cpus;
}

int RunShared(SharedWork work, void* context, int threads) {
  VELMORA_EXPECTS(threads >= 1);
  if (threads <= 1) {
    work(context);
    return 0;
  }
  static Pool pool;
  return pool.Run(work, context, threads);
}

}  // namespace velmora
