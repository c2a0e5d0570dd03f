// Counts the model refuses, and what a refusal leaves behind: the model exactly
// as it was, pointers included.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "multi_body_memory.h"
#include "multi_body_model.h"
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
      : count(m.Count), autoStep(m.AutoStep), stepCount(m.StepCount), step(m.Step), stepCoef(m.StepCoef),
        time(m.Time), arrays{m.Mass, m.EvaluatedPositions, m.InitialState, m.State, m.NextState} {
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

// A table of the pair distances refused 65 537 bodies, whose N (N - 1) / 2
// pairs exceed a 32-bit length; without one the count takes 21 MB.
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

}  // namespace

}  // namespace velmora
