#include "three_body_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "floating_point_error.h"
#include "state_layout.h"

namespace velmora {

namespace {

ThreeBodyModel AtSnapshot() {
  ThreeBodyModel m;
  std::copy(std::begin(m.InitialState), std::end(m.InitialState), m.State);
  return m;
}

void ExpectSameState(const double* a, const double* b) {
  for (int i = 0; i < ThreeBodyModel::kStateSize; ++i) EXPECT_EQ(a[i], b[i]) << "component " << i;
}

}  // namespace

TEST(ThreeBodyModel, DefaultsAsShownAtStart) {
  ThreeBodyModel m;
  EXPECT_EQ(m.Mass[0], 0.5);
  EXPECT_EQ(m.Step, 0.0025);
  EXPECT_EQ(m.StepCoef, 0.025);
  const double snapshot[12] = {-0.5, 0, 0.5, 0, -0.1, 0.75, 0, -0.3, 0, 0.3, 0, -0.3};
  ExpectSameState(m.InitialState, snapshot);
  EXPECT_EQ(m.AutoStep, 0);
  EXPECT_EQ(m.StepCount, 0);
}

TEST(ThreeBodyDerivative, AtTheSnapshot) {
  ThreeBodyModel m = AtSnapshot();
  double dydt[12];
  ClearFloatingPointFlags();
  ThreeBodyDerivative(&m, 0.0, m.State, dydt);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dydt[i], m.State[6 + i]);
  const double acc[6] = {0.825667, 0.610625, -0.838588, 0.423235, 0.012922, -1.033860};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(dydt[6 + i], acc[i], 1e-6) << "component " << 6 + i;
  EXPECT_EQ(m.Distance[0], 1.0);
  EXPECT_EQ(m.Distance[1], 0.85);
  EXPECT_NEAR(m.Distance[2], 0.960469, 1e-6);
}

TEST(ThreeBodyAdvance, FixedStepCountsStepsAndLeavesTime) {
  ThreeBodyModel m = AtSnapshot();
  Advance(m);
  EXPECT_EQ(m.StepCount, 1);
  EXPECT_EQ(m.Time, 0.0);
  ExpectSameState(m.State, m.NextState);
  EXPECT_NE(m.State[0], m.InitialState[0]);
}

TEST(ThreeBodyAdvance, AdaptiveStepUsesTheTrialStateDistances) {
  ThreeBodyModel m = AtSnapshot();
  m.AutoStep = 1;
  Advance(m);
  EXPECT_EQ(m.Time, 0.0025);
  EXPECT_EQ(m.StepCount, 1);
  EXPECT_NEAR(m.Step, 0.00720299, 5e-9);  // the starting state's distances would give 0.00720857
}

TEST(ThreeBodyAdvance, ZeroStepKeepsTheStateWhileCounting) {
  ThreeBodyModel m = AtSnapshot();
  m.Step = 0.0;
  for (int i = 0; i < 3; ++i) Advance(m);
  ExpectSameState(m.State, m.InitialState);
  EXPECT_EQ(m.StepCount, 3);
}

TEST(ThreeBodyAdvance, ZeroCoefficientStopsTheBodiesAfterOneAdaptiveStep) {
  ThreeBodyModel m = AtSnapshot();
  m.AutoStep = 1;
  m.StepCoef = 0.0;
  Advance(m);
  EXPECT_EQ(m.Step, 0.0);
  double after[12];
  std::copy(std::begin(m.State), std::end(m.State), after);
  EXPECT_NE(after[0], m.InitialState[0]);
  Advance(m);
  ExpectSameState(m.State, after);
  EXPECT_EQ(m.StepCount, 2);
}

TEST(ThreeBodyAdvance, NegativeStepRetracesTheMotion) {
  ThreeBodyModel m = AtSnapshot();
  for (int i = 0; i < 100; ++i) Advance(m);
  m.Step = -m.Step;
  for (int i = 0; i < 100; ++i) Advance(m);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(m.State[i], m.InitialState[i], 1e-9);
}

TEST(ThreeBodyDerivative, ZeroMassPullsNoneAndNegativeMassPushes) {
  ThreeBodyModel m = AtSnapshot();
  double withAll[12], dydt[12];
  ClearFloatingPointFlags();
  m.Mass[2] = 0.0;
  ThreeBodyDerivative(&m, 0.0, m.State, dydt);
  // Body 3 still feels bodies 1 and 2, but adds nothing to their accelerations.
  EXPECT_EQ(dydt[6], 0.5 * 1.0 / 1.0);
  EXPECT_EQ(dydt[7], 0.0);
  EXPECT_NE(dydt[11], 0.0);
  m.Mass[2] = 0.5;
  ThreeBodyDerivative(&m, 0.0, m.State, withAll);
  m.Mass[1] = -0.5;
  ThreeBodyDerivative(&m, 0.0, m.State, dydt);
  EXPECT_LT(dydt[6], 0.0) << "body 1 is pushed away from body 2 (to its right)";
  EXPECT_GT(withAll[6], 0.0);
}

TEST(ThreeBodyAdvance, CoincidentBodiesFailWithStateUnchanged) {
  for (int autoStep = 0; autoStep <= 1; ++autoStep) {
    SCOPED_TRACE(autoStep ? "adaptive" : "fixed");
    ThreeBodyModel m = AtSnapshot();
    m.AutoStep = autoStep;
    m.State[2] = m.State[0];
    m.State[3] = m.State[1];
    double before[12], nextBefore[12];
    std::copy(std::begin(m.State), std::end(m.State), before);
    std::fill(std::begin(m.NextState), std::end(m.NextState), 42.0);
    std::copy(std::begin(m.NextState), std::end(m.NextState), nextBefore);
    EXPECT_THROW(Advance(m), FloatingPointError);
    ExpectSameState(m.State, before);
    ExpectSameState(m.NextState, nextBefore);
    EXPECT_EQ(m.StepCount, autoStep ? 0 : 1);
    EXPECT_EQ(m.Time, autoStep ? 0.0025 : 0.0);
    EXPECT_EQ(m.Step, 0.0025);
    EXPECT_EQ(m.Distance[0], 0.0);  // the failing evaluation's distances are kept
  }
}

TEST(ThreeBodyAdvance, AnOverflowIsReportedAsAnError) {
  ThreeBodyModel m = AtSnapshot();
  m.State[6] = 1e308;
  m.Step = 1e10;
  double before[12];
  std::copy(std::begin(m.State), std::end(m.State), before);
  EXPECT_THROW(Advance(m), FloatingPointError);
  ExpectSameState(m.State, before);
}

// Velocities of 1e308 carry the bodies along x without bringing them together
// (their y still differ), and every evaluation succeeds; the step's result,
// (2 k2 + k1 + ...) / 6 + y, overflows. The step ends there, before the
// adaptive rule, which neither runs nor takes the blame.
TEST(ThreeBodyAdvance, AnOverflowInTheStepsResultEndsTheStepBeforeTheAdaptiveRule) {
  for (int autoStep = 0; autoStep <= 1; ++autoStep) {
    SCOPED_TRACE(autoStep ? "adaptive" : "fixed");
    ThreeBodyModel m = AtSnapshot();
    for (int body = 0; body < 3; ++body) m.State[VelocityIndex(body, ThreeBodyModel::kBodies)] = 1e308;
    m.Step = 1.0;
    m.AutoStep = autoStep;
    double before[12];
    std::copy(std::begin(m.State), std::end(m.State), before);
    try {
      Advance(m);
      ADD_FAILURE() << "no error";
    } catch (const FloatingPointError& e) {
      EXPECT_STREQ(e.what(),
                   "A value grew too large for a floating point number (floating point overflow in the integration "
                   "step).");
    }
    ExpectSameState(m.State, before);
    EXPECT_EQ(m.Step, 1.0);
    EXPECT_EQ(m.StepCount, autoStep ? 0 : 1);
    EXPECT_EQ(m.Time, autoStep ? 1.0 : 0.0);
  }
}

TEST(ThreeBodyAdvance, ConvergesAtFourthOrder) {
  // Error over a fixed interval against a fine reference: halving the step
  // divides it by about 2^4.
  auto runTo = [](double step, int steps) {
    ThreeBodyModel m = AtSnapshot();
    m.Step = step;
    for (int i = 0; i < steps; ++i) Advance(m);
    return m;
  };
  const ThreeBodyModel reference = runTo(0.00025, 1600);
  auto error = [&](const ThreeBodyModel& m) {
    double e = 0;
    for (int i = 0; i < 12; ++i) e = std::max(e, std::abs(m.State[i] - reference.State[i]));
    return e;
  };
  const double coarse = error(runTo(0.004, 100));
  const double fine = error(runTo(0.002, 200));
  EXPECT_GT(coarse / fine, 13.0);
  EXPECT_LT(coarse / fine, 19.0);
}

// The state after 21 default steps, taken from an independent transcription of
// the stated algorithms. Exact equality pins the order of every sum: dividing
// the final Runge-Kutta sum by 6, or adding 2 k2 + 2 k3 first, changes bits.
TEST(ThreeBodyAdvance, TwentyOneDefaultStepsGiveTheGoldenStates) {
  struct Golden {
    const char* name;
    int autoStep;
    double state[12];
    double step;
    double time;
  };
  const Golden cases[] = {
      {"fixed",
       0,
       {-0x1.fed57fa4e92d5p-2, -0x1.e841ec4d52774p-7, 0x1.fecda2cd838d1p-2, 0x1.0b9ac3123c971p-6, -0x1.997a263c03185p-4,
        0x1.7733cf4ad0738p-1, 0x1.639dc276dbda1p-5, -0x1.11e2ca8b016e9p-2, -0x1.6eeb7727c38d2p-5, 0x1.49f69a9fbb17cp-2,
        0x1.69b6961cf660bp-10, -0x1.6b470347ecdc7p-2},
       0x1.47ae147ae147bp-9,
       0.0},
      {"adaptive",
       1,
       {-0x1.f7719125d461cp-2, -0x1.28cf4c16f91dbp-5, 0x1.f70d8940b05a0p-2, 0x1.7fbc550f0a40dp-5, -0x1.98097a05097b3p-4,
        0x1.64c5fe3f4301fp-1, 0x1.e514f526da52ep-4, -0x1.ac23a2e47ccb6p-3, -0x1.017cda7e606d6p-3, 0x1.713e92e7abac5p-2,
        0x1.de4bfd5e687aap-8, -0x1.ce5ff4a8a079ep-2},
       0x1.b27f63325db45p-8,
       0x1.22953a907447ap-3},
  };
  for (const Golden& c : cases) {
    SCOPED_TRACE(c.name);
    ThreeBodyModel m = AtSnapshot();
    m.AutoStep = c.autoStep;
    for (int i = 0; i < 21; ++i) Advance(m);
    ExpectSameState(m.State, c.state);
    EXPECT_EQ(m.Step, c.step);
    EXPECT_EQ(m.Time, c.time);
  }
}

// The error names what happened, not a guess at it.
TEST(ThreeBodyAdvance, ErrorMessagesSayWhatHappened) {
  struct Case {
    const char* name;
    double x1, x2, y2, vx1;  // the rest as at the snapshot
    const char* message;
  };
  const Case cases[] = {
      {"body 2 on body 1", -0.5, -0.5, 0.0, 0.0,
       "Two bodies are at the same place (invalid floating point operation in the three-body derivative)."},
      // The cube of the distance underflows to 0 under a nonzero difference.
      {"body 2 closer to body 1 than a double can tell", 0.0, 1e-120, 1e-120, 0.0,
       "Two bodies are at the same place (floating point division by zero in the three-body derivative)."},
      {"a huge velocity", -0.5, 0.5, 0.0, 5.84e212,
       "A value grew too large for a floating point number (floating point overflow in the three-body derivative)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreeBodyModel m = AtSnapshot();
    m.State[0] = c.x1;
    m.State[2] = c.x2;
    m.State[3] = c.y2;
    m.State[6] = c.vx1;
    try {
      Advance(m);
      ADD_FAILURE() << "no error";
    } catch (const FloatingPointError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace velmora
