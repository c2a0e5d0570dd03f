// The floating-point error contract of one integration step, as it must hold on
// every processor and instruction set the models run on: each kind of failure
// throws FloatingPointError, raises its own status flag and no other error
// flag, and leaves State and Step as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <iterator>
#include <vector>

#include "floating_point_error.h"
#include "literal_multi_body.h"
#include "multi_body_model.h"
#include "state_layout.h"
#include "three_body_model.h"

namespace velmora {

namespace {

struct Outcome {
  bool threw = false;
  int errorFlags = 0;
  bool stateKept = false;
  double step = 0.0;
};

template <class Model>
Outcome AdvanceOnce(Model& model, int stateSize) {
  const std::vector<double> before(model.State, model.State + stateSize);
  Outcome outcome;
  try {
    Advance(model);
  } catch (const FloatingPointError&) {
    outcome.threw = true;
  }
  outcome.errorFlags = ErrorFlagsRaised();
  outcome.stateKept = std::equal(before.begin(), before.end(), model.State);
  outcome.step = model.Step;
  return outcome;
}

// The three bodies of the first start, changed by place.
Outcome ThreeBodies(int autoStep, void (*place)(ThreeBodyModel&)) {
  ThreeBodyModel model;
  std::copy(std::begin(model.InitialState), std::end(model.InitialState), model.State);
  model.AutoStep = autoStep;
  place(model);
  return AdvanceOnce(model, ThreeBodyModel::kStateSize);
}

// n default bodies (body i at (i, 0)), changed by place. Nine bodies fill more
// than one vector on every instruction set but the widest.
Outcome MultiBodies(int n, int autoStep, void (*place)(MultiBodyModel&)) {
  MultiBodyModel model;
  Resize(model, n);
  std::copy(model.InitialState, model.InitialState + StateSize(n), model.State);
  model.AutoStep = autoStep;
  place(model);
  return AdvanceOnce(model, StateSize(n));
}

// Both models start with a step of 0.0025, which every failed step keeps,
// a failed adaptive rule included.
constexpr double kStep = 0.0025;

struct Case {
  const char* name;
  Outcome (*step)();
  int errorFlag;
};

// Distances of 1e300 square beyond the largest double; the inverse cube of the
// infinite distance is then 0, so nothing else goes wrong.
const Case kCases[] = {
    {"three bodies, body 2 on body 1, fixed step",
     [] { return ThreeBodies(0, [](ThreeBodyModel& m) { std::copy_n(m.State, 2, m.State + 2); }); }, FE_INVALID},
    {"three bodies, body 2 on body 1, adaptive step",
     [] { return ThreeBodies(1, [](ThreeBodyModel& m) { std::copy_n(m.State, 2, m.State + 2); }); }, FE_INVALID},
    {"three bodies, body 1 far away", [] { return ThreeBodies(0, [](ThreeBodyModel& m) { m.State[0] = -1e300; }); },
     FE_OVERFLOW},
    {"nine bodies, body 7 on body 4, fixed step",
     [] { return MultiBodies(9, 0, [](MultiBodyModel& m) { std::copy_n(m.State + 8, 2, m.State + 14); }); },
     FE_INVALID},
    {"nine bodies, body 7 on body 4, adaptive step",
     [] { return MultiBodies(9, 1, [](MultiBodyModel& m) { std::copy_n(m.State + 8, 2, m.State + 14); }); },
     FE_INVALID},
    {"nine bodies, body 0 far away", [] { return MultiBodies(9, 0, [](MultiBodyModel& m) { m.State[0] = -1e300; }); },
     FE_OVERFLOW},
    // No pair: the adaptive rule divides StepCoef by an empty sum.
    {"one body, adaptive step", [] { return MultiBodies(1, 1, [](MultiBodyModel&) {}); }, FE_DIVBYZERO},
    // The rule's quotient overflows: the step was computed, the new one not.
    {"three bodies far apart, coefficient 1e308",
     [] {
       return ThreeBodies(1, [](ThreeBodyModel& m) {
         const double farApart[] = {-50, 0, 50, 0, -10, 75};  // every term far below 1
         std::copy(std::begin(farApart), std::end(farApart), m.State);
         m.StepCoef = 1e308;
       });
     },
     FE_OVERFLOW},
    {"two bodies 100 apart, coefficient 1e308",
     [] {
       return MultiBodies(2, 1, [](MultiBodyModel& m) {
         m.State[2] = 100;
         m.StepCoef = 1e308;
       });
     },
     FE_OVERFLOW},
};

TEST(FloatingPointContract, EachFailedStepRaisesItsFlagAndKeepsTheState) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = c.step();
    EXPECT_TRUE(outcome.threw);
    EXPECT_EQ(outcome.errorFlags, c.errorFlag);
    EXPECT_TRUE(outcome.stateKept);
    EXPECT_EQ(outcome.step, kStep);
  }
}

// A rule's quotient StepCoef / sum is the last operation before its flag test,
// and a compiler may move it past the test (GCC does for Windows, whose flag
// test is a call it cannot see into): the overflow must be seen all the same.
// The models' rules are among the cases above; here the literal one, which
// the fast rule is checked against.
TEST(FloatingPointContract, TheLiteralRuleSeesTheOverflowOfItsQuotient) {
  LiteralMultiBodyModel literal;
  Resize(literal, 2);
  literal.Distance = {100.0};
  literal.StepCoef = 1e308;
  literal.Step = kStep;
  ClearFloatingPointFlags();
  EXPECT_THROW(LiteralMultiBodyAutoStep(literal), FloatingPointError);
  EXPECT_EQ(ErrorFlagsRaised(), FE_OVERFLOW);
  EXPECT_EQ(literal.Step, kStep);
  ClearFloatingPointFlags();
}

}  // namespace

}  // namespace velmora
