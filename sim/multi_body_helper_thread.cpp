#include "multi_body_helper_thread.h"

#include <cfenv>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct Job {
  TwoPartWork work;
  void* context;
};

// One thread kept for the life of the process: starting a thread per
// derivative would cost more than the work it takes over at moderate N.
class HelperThread {
 public:
  HelperThread() : thread_([this] { Serve(); }) {}

  ~HelperThread() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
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
      hasJob_ = true;
    }
    posted_.notify_one();
  }

  /// Waits for the started job; returns the flags it raised.
  int Finish() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return !hasJob_; });
    return raisedFlags_;
  }

 private:
  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      posted_.wait(lock, [this] { return stopping_ || hasJob_; });
      if (stopping_) return;
      const Job job = job_;
      lock.unlock();
      // Flags are per thread: start clean so that only this job's are reported.
      std::feclearexcept(FE_ALL_EXCEPT);
      job.work(job.context, 1);
      const int raised = std::fetestexcept(FE_ALL_EXCEPT);
      lock.lock();
      raisedFlags_ = raised;
      hasJob_ = false;
      finished_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable posted_;
  std::condition_variable finished_;
  Job job_{};
  bool hasJob_ = false;
  bool stopping_ = false;
  int raisedFlags_ = 0;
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
