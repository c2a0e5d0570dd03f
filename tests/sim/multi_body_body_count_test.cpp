// Counts the model refuses, and what a refusal leaves behind: the model exactly
// as it was, pointers included.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>

#include <fstream>
#endif

#include "buffers.h"
#include "multi_body_memory.h"
#include "multi_body_model.h"
#include "scoped_kernel_choice.h"
#include "slow_run.h"
#include "state_layout.h"

namespace velmora {
namespace {

// Every field of the model, arrays by pointer and by content.
struct Snapshot {
  std::int32_t count, autoStep, stepCount;
  double step, stepCoef, time;
  const void* arrays[5];
  std::vector<double> values;

  explicit Snapshot(const MultiBodyModel& m)
      : count(m.Count),
        autoStep(m.AutoStep),
        stepCount(m.StepCount),
        step(m.Step),
        stepCoef(m.StepCoef),
        time(m.Time),
        arrays{m.Mass, m.EvaluatedPositions, m.InitialState, m.State, m.NextState} {
    const int n = m.Count;
    values.insert(values.end(), m.Mass, m.Mass + n);
    values.insert(values.end(), m.EvaluatedPositions, m.EvaluatedPositions + PositionComponents(n));
    for (const Vector v : {m.InitialState, m.State, m.NextState}) values.insert(values.end(), v, v + StateSize(n));
  }

  bool operator==(const Snapshot&) const = default;
};

// A model with 4 bodies where every field holds something of its own.
void MakeEdited(MultiBodyModel& model) {
  Resize(model, 4);
  for (int k = 0; k < 16; ++k) {
    model.InitialState[k] = k + 0.5;
    model.State[k] = -k;
    model.NextState[k] = 2 * k;
  }
  std::fill(model.EvaluatedPositions, model.EvaluatedPositions + PositionComponents(4), 3.0);
  for (int i = 0; i < 4; ++i) model.Mass[i] = i + 1;
  model.Step = 0.5, model.StepCoef = 0.125, model.AutoStep = 1, model.StepCount = 9, model.Time = 2.0;
}

// The smallest count whose memory exceeds the bound.
std::int64_t FirstCountAboveTheBound() {
  const std::uint64_t bound = MultiBodyMemoryBound();
  std::int64_t fits = 1, exceeds = std::int64_t{1} << 40;
  while (exceeds - fits > 1) {
    const std::int64_t middle = fits + (exceeds - fits) / 2;
    (*MultiBodyBytes(middle) <= bound ? fits : exceeds) = middle;
  }
  return exceeds;
}

TEST(MultiBodyBodyCount, RefusedCountsLeaveTheModelExactlyAsItWas) {
  const std::int64_t aboveBound = FirstCountAboveTheBound();
  ASSERT_LE(aboveBound, INT_MAX / 4) << "this machine's memory bound is out of the int range";
  const struct {
    const char* why;
    int n;
  } cases[] = {
      {"zero", 0},
      {"negative", -2},
      {"4N does not fit an int", INT_MAX},
      {"just past the 4N limit", INT_MAX / 4 + 1},
      {"far beyond memory", INT_MAX / 4},
      {"just past the memory bound", static_cast<int>(aboveBound)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    MultiBodyModel model;
    MakeEdited(model);
    const Snapshot before(model);
    try {
      Resize(model, c.n);
      ADD_FAILURE() << "count " << c.n << " was accepted";
    } catch (const BodyCountRefused& refused) {
      EXPECT_NE(std::string(refused.what()).find(std::to_string(c.n)), std::string::npos) << refused.what();
    }
    EXPECT_TRUE(Snapshot(model) == before);
  }
}

// 65 537 bodies have more than 2^31 pairs, more than a 32-bit length counts:
// nothing is kept per pair, and the count takes 23 MB.
TEST(MultiBodyBodyCount, CountsBeyondAPairTableAreAccepted) {
  MultiBodyModel model;
  ASSERT_NO_THROW(Resize(model, 65'537));
  EXPECT_EQ(model.Count, 65'537);
  EXPECT_EQ(model.Mass[65'536], 0.5 / 65'537);
}

TEST(MultiBodyBodyCount, TheBoundSeparatesAcceptedFromRefusedCounts) {
  const std::int64_t aboveBound = FirstCountAboveTheBound();
  EXPECT_NO_THROW(CheckBodyCount(1));
  EXPECT_NO_THROW(CheckBodyCount(aboveBound - 1));
  EXPECT_THROW(CheckBodyCount(aboveBound), BodyCountRefused);
  // The first count refused needs more than may be used, also as the message
  // rounds them: "needs N MiB of memory, and at most M MiB".
  try {
    CheckBodyCount(aboveBound);
  } catch (const BodyCountRefused& refused) {
    const std::string message = refused.what();
    const auto number = [&](const char* before) {
      return std::stoull(message.substr(message.find(before) + std::string(before).size()));
    };
    EXPECT_GT(number("needs "), number("at most ")) << message;
  }
  EXPECT_THROW(CheckBodyCount(std::int64_t{1} << 40), BodyCountRefused);
  // Half of the machine at most, for what is allocated: 344 bytes per body
  // (the mass, the recorded positions, three states, the step's five work
  // vectors, the derivative's columns and the rule's segment record);
  // nothing of N^2.
  EXPECT_GT(MultiBodyMemoryBound(), 0u);
  EXPECT_EQ(*MultiBodyBytes(1000), 344'000u);
  EXPECT_EQ(*MultiBodyBytes(1'000'000), 344'000'000u);
  EXPECT_FALSE(MultiBodyBytes(std::int64_t{1} << 59).has_value());
  // What the layers above the model keep per body is claimed with it.
  EXPECT_EQ(*MultiBodyBytes(1000, 32), *MultiBodyBytes(1000) + 32'000u);
  EXPECT_THROW(CheckBodyCount(1, MultiBodyMemoryBound()), BodyCountRefused);
  EXPECT_FALSE(MultiBodyBytes(2, UINT64_MAX).has_value());
}

#if defined(__linux__)
// The bound against what the machine has, read here on its own: half of the
// physical memory (MemTotal is within a few percent of what sysconf reports),
// or less under a control group's limit.
TEST(MultiBodyBodyCount, TheBoundIsHalfOfTheMachinesMemoryAtMost) {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  while (meminfo >> key >> kib && key != "MemTotal:") meminfo.ignore(256, '\n');
  ASSERT_EQ(key, "MemTotal:");
  const double machine = static_cast<double>(kib) * 1024.0;
  const double bound = static_cast<double>(MultiBodyMemoryBound());
  EXPECT_LE(bound, 0.5 * machine * 1.05);
  std::ifstream cgroup("/sys/fs/cgroup/memory.max");
  std::uint64_t limit = 0;
  if (!(cgroup >> limit) || static_cast<double>(limit) >= machine) {
    EXPECT_GE(bound, 0.5 * machine * 0.95);
  }
}

// An adaptive step of 20 000 bodies on one thread keeps nothing that grows as
// N^2: its peak memory grows by about what the count claims (some 7 MB),
// far from the 1.6 GB its 2e8 pair distances would take. (In a slow run 6000
// bodies stand for them: 144 MB of distances, still far above the margin.)
TEST(MultiBodyBodyCount, ALargeAdaptiveStepOnOneThreadStoresNoPairs) {
  const ScopedKernelChoice oneThread(std::nullopt, 1);
  const int n = SlowRun() ? 6000 : 20'000;
  const auto peakKib = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss);
  };
  const std::uint64_t before = peakKib();
  MultiBodyModel model;
  Resize(model, n);
  CopyVector(StateSize(n), model.InitialState, model.State);
  model.AutoStep = 1;
  Advance(model);
  EXPECT_LT(peakKib() - before, 32u * 1024) << "KiB of peak memory for one step";
}
#endif

}  // namespace

}  // namespace velmora
