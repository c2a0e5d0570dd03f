#include "two_thread_runner.h"

#include <atomic>
#include <cfenv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "spin_wait.h"

namespace velmora {

namespace {

struct Job {
  TwoPartWork work;
  void* context;
};

// One thread kept for the life of the process: starting a thread per
// derivative would cost more than the work it takes over at moderate N.
// Either side spins a while before it sleeps: a step asks for the helper
// several times in quick succession, and waking a sleeping thread takes tens
// of microseconds (2-core AMD EPYC, family 26 model 2), as long as a
// derivative of a few hundred bodies there.
class HelperThread {
 public:
  HelperThread() : thread_([this] { Serve(); }) {}

  ~HelperThread() {
    {
      std::lock_guard lock(mutex_);
      stopping_.store(true, std::memory_order_release);
    }
    posted_.notify_one();
    thread_.join();
  }

  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  void Start(const Job& job) {
    {
      std::lock_guard lock(mutex_);
      job_ = job;
      hasJob_.store(true, std::memory_order_release);
    }
    posted_.notify_one();
  }

  /// Waits for the started job; returns the flags it raised.
  int Finish() {
    if (!SpinFor(kSpinBeforeSleeping, [this] { return !hasJob_.load(std::memory_order_acquire); })) {
      std::unique_lock lock(mutex_);
      finished_.wait(lock, [this] { return !hasJob_.load(std::memory_order_acquire); });
    }
    return raisedFlags_;
  }

 private:
  static constexpr std::chrono::microseconds kSpinBeforeSleeping{200};

  bool Posted() const {
    return hasJob_.load(std::memory_order_acquire) || stopping_.load(std::memory_order_acquire);
  }

  void Serve() {
    for (;;) {
      SpinFor(kSpinBeforeSleeping, [this] { return Posted(); });
      Job job;
      {
        std::unique_lock lock(mutex_);
        posted_.wait(lock, [this] { return Posted(); });
        if (stopping_.load(std::memory_order_relaxed)) return;
        job = job_;
      }
      // Flags are per thread: start clean so that only this job's are reported.
      std::feclearexcept(FE_ALL_EXCEPT);
      job.work(job.context, 1);
      raisedFlags_ = std::fetestexcept(FE_ALL_EXCEPT);
      {
        // Under the lock, so that a caller about to sleep cannot miss it.
        std::lock_guard lock(mutex_);
        hasJob_.store(false, std::memory_order_release);
      }
      finished_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable posted_;
  std::condition_variable finished_;
  Job job_{};
  std::atomic<bool> hasJob_{false};
  std::atomic<bool> stopping_{false};
  int raisedFlags_ = 0;  // written before hasJob_ turns false, read after
  std::thread thread_;  // last: starts after every other member exists
};

// Waits for the helper's part when the caller's part ends, also by an
// exception, so that the helper never outlives the context it works on.
class FinishOnExit {
 public:
  explicit FinishOnExit(HelperThread& helper) : helper_(helper) {}
  ~FinishOnExit() {
    if (!finished_) helper_.Finish();
  }
  FinishOnExit(const FinishOnExit&) = delete;
  FinishOnExit& operator=(const FinishOnExit&) = delete;
  int Finish() {
    finished_ = true;
    return helper_.Finish();
  }

 private:
  HelperThread& helper_;
  bool finished_ = false;
};

}  // namespace

void RunOnTwoThreads(TwoPartWork work, void* context) {
  static std::mutex oneCallAtATime;
  static HelperThread helper;
  std::lock_guard serial(oneCallAtATime);
  helper.Start({work, context});
  FinishOnExit finish(helper);
  work(context, 0);
  const int helperFlags = finish.Finish();
  if (helperFlags != 0) std::feraiseexcept(helperFlags);
}

}  // namespace velmora
