#include "multi_body_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "advance.h"
#include "floating_point_error.h"
#include "literal_multi_body.h"
#include "state_layout.h"

namespace velmora {

namespace {

// What Reset does on the tab: the snapshot becomes the state.
void ResetState(MultiBodyModel& model) { CopyVector(StateSize(model.Count), model.InitialState, model.State); }

void ResizeAndReset(MultiBodyModel& model, int n) {
  Resize(model, n);
  ResetState(model);
}

std::vector<double> Copy(const double* values, int n) { return std::vector<double>(values, values + n); }

void ExpectDefaultBodies(const MultiBodyModel& model, int n) {
  ASSERT_EQ(model.Count, n);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE("body " + std::to_string(i));
    EXPECT_EQ(model.Mass[i], 0.5 / (i + 1));
    EXPECT_EQ(model.InitialState[PositionIndex(i)], i);
    EXPECT_EQ(model.InitialState[PositionIndex(i) + 1], 0.0);
    EXPECT_EQ(model.InitialState[VelocityIndex(i, n)], 0.0);
    EXPECT_EQ(model.InitialState[VelocityIndex(i, n) + 1], 0.25 * i);
  }
}

// Everything a user can change on the tab, changed away from the defaults.
void EditEveryBody(MultiBodyModel& model) {
  for (int i = 0; i < model.Count; ++i) {
    model.Mass[i] = 7.0;
    model.InitialState[PositionIndex(i)] = -3.0;
    model.InitialState[VelocityIndex(i, model.Count) + 1] = 9.0;
  }
}

TEST(MultiBodyModel, StartsWithoutBodies) {
  const MultiBodyModel model;
  EXPECT_EQ(model.Count, 0);
  EXPECT_EQ(model.Mass, nullptr);
  EXPECT_EQ(model.EvaluatedPositions, nullptr);
  EXPECT_EQ(model.InitialState, nullptr);
  EXPECT_EQ(model.State, nullptr);
  EXPECT_EQ(model.NextState, nullptr);
  EXPECT_EQ(model.Step, 0.0025);
  EXPECT_EQ(model.StepCoef, 0.025);
  EXPECT_EQ(model.AutoStep, 0);
  EXPECT_EQ(model.StepCount, 0);
  EXPECT_EQ(model.Time, 0.0);
}

TEST(MultiBodyModel, ResizeGivesEveryBodyItsDefaultsAlsoForTheSameOrALargerCount) {
  MultiBodyModel model;
  Resize(model, 3);
  ExpectDefaultBodies(model, 3);
  EXPECT_EQ(model.Mass[2], 1.0 / 6.0);

  for (int n : {3, 5, 2}) {
    SCOPED_TRACE("Resize to " + std::to_string(n));
    EditEveryBody(model);
    Resize(model, n);
    ExpectDefaultBodies(model, n);
  }
}

TEST(MultiBodyModel, DerivativeAtTheThreeBodySnapshot) {
  MultiBodyModel model;
  ResizeAndReset(model, 3);
  std::vector<double> dydt(12);
  ClearFloatingPointFlags();
  MultiBodyDerivative(&model, 0.0, model.State, dydt.data());

  const double velocities[] = {0, 0, 0, 0.25, 0, 0.5};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(dydt[k], velocities[k]);
  const double accelerations[] = {0.291667, 0, -0.333333, 0, -0.375, 0};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(dydt[6 + k], accelerations[k], 5e-7) << "component " << k;
  // The distances 1 (bodies 0, 1), 2 (0, 2) and 1 (1, 2) reach the rule:
  // 0 + 1 + 1/4 + 1, each term and sum exact.
  MultiBodyAutoStep(model);
  EXPECT_EQ(model.Step, 0.025 / 2.25);
}

TEST(MultiBodyModel, OneBodyMovesOnAStraightLine) {
  MultiBodyModel model;
  ResizeAndReset(model, 1);
  model.State[0] = 1.0;
  model.State[1] = -2.0;
  model.State[2] = 0.5;
  model.State[3] = 0.25;
  model.Step = 0.125;
  for (int step = 1; step <= 8; ++step) {
    Advance(model);
    EXPECT_DOUBLE_EQ(model.State[0], 1.0 + 0.5 * 0.125 * step);
    EXPECT_DOUBLE_EQ(model.State[1], -2.0 + 0.25 * 0.125 * step);
    EXPECT_EQ(model.State[2], 0.5);
    EXPECT_EQ(model.State[3], 0.25);
  }
  EXPECT_EQ(model.StepCount, 8);
}

TEST(MultiBodyModel, ZeroFixedStepLeavesTheStateAndCountsSteps) {
  MultiBodyModel model;
  ResizeAndReset(model, 3);
  model.Step = 0.0;
  const std::vector<double> before = Copy(model.State, 12);
  for (int step = 1; step <= 3; ++step) {
    Advance(model);
    EXPECT_EQ(Copy(model.State, 12), before);
    EXPECT_EQ(model.StepCount, step);
  }
  EXPECT_EQ(model.Time, 0.0);
}

// Each step, fixed and adaptive, must be the one the literal derivative gives.
TEST(MultiBodyModel, AdvanceMatchesTheLiteralDerivativeStepByStep) {
  for (int autoStep : {0, 1}) {
    SCOPED_TRACE(autoStep ? "adaptive" : "fixed");
    MultiBodyModel fast;
    LiteralMultiBodyModel literal;
    for (MultiBodyModel* model : {&fast, static_cast<MultiBodyModel*>(&literal)}) {
      ResizeAndReset(*model, 40);
      model->AutoStep = autoStep;
    }
    for (int step = 0; step < 5; ++step) {
      Advance(fast);
      AdvanceModel(literal, 4 * literal.Count, &literal, LiteralMultiBodyDerivative, LiteralMultiBodyAutoStep);
    }
    EXPECT_EQ(Copy(fast.State, 160), Copy(literal.State, 160));
    EXPECT_EQ(fast.Step, literal.Step);
    EXPECT_EQ(fast.Time, literal.Time);
    EXPECT_EQ(fast.StepCount, 5);
  }
}

TEST(MultiBodyModel, AdaptiveStepComesFromTheTrialStateDistances) {
  MultiBodyModel model;
  ResizeAndReset(model, 3);
  model.AutoStep = 1;
  Advance(model);
  EXPECT_EQ(model.Time, 0.0025);
  EXPECT_EQ(model.StepCount, 1);
  // The distances are close to 1, 2 and 1: 0.025 / (1 + 1/4 + 1).
  EXPECT_NEAR(model.Step, 0.025 / 2.25, 1e-4);
  // They are the trial state's, as the step's last evaluation saw them, not
  // the new state's: the rule over the recorded positions gives the step
  // exactly, the same rule over the new state does not.
  const auto stepFrom = [&](const double* p) {
    double sum = 0.0;
    for (int i = 0; i < 3; ++i)
      for (int j = i + 1; j < 3; ++j)
        sum = sum + std::pow(std::sqrt((p[2 * j] - p[2 * i]) * (p[2 * j] - p[2 * i]) +
                                       (p[2 * j + 1] - p[2 * i + 1]) * (p[2 * j + 1] - p[2 * i + 1])),
                             -2.0);
    return 0.025 / sum;
  };
  EXPECT_EQ(model.Step, stepFrom(model.EvaluatedPositions));
  EXPECT_NE(model.Step, stepFrom(model.State));
}

// Two coincident bodies: in the state itself, or only in a trial state (two
// massless bodies 1 apart, meeting half-way after the first evaluation).
struct Collision {
  const char* name;
  void (*place)(MultiBodyModel&);
};

const Collision kCollisions[] = {
    {"in the state",
     [](MultiBodyModel& m) {
       m.State[2] = m.State[0];
       m.State[3] = m.State[1];
     }},
    {"in a trial state",
     [](MultiBodyModel& m) {
       m.Mass[0] = m.Mass[1] = 0.0;
       m.State[0] = 0.0, m.State[1] = 0.0, m.State[2] = 1.0, m.State[3] = 0.0;
       m.State[4] = 1.0, m.State[5] = 0.0, m.State[6] = -1.0, m.State[7] = 0.0;
       m.Step = 1.0;
     }},
};

TEST(MultiBodyModel, CoincidentBodiesFailTheFixedStepAfterItWasCounted) {
  for (const Collision& c : kCollisions) {
    SCOPED_TRACE(c.name);
    MultiBodyModel model;
    ResizeAndReset(model, 2);
    c.place(model);
    std::fill(model.NextState, model.NextState + 8, 42.0);
    const std::vector<double> state = Copy(model.State, 8), next = Copy(model.NextState, 8);
    EXPECT_THROW(Advance(model), FloatingPointError);
    EXPECT_EQ(Copy(model.State, 8), state);
    EXPECT_EQ(Copy(model.NextState, 8), next);
    EXPECT_EQ(model.StepCount, 1);
    EXPECT_EQ(model.Time, 0.0);
  }
}

TEST(MultiBodyModel, CoincidentBodiesFailTheAdaptiveStepAfterTimeMoved) {
  for (const Collision& c : kCollisions) {
    SCOPED_TRACE(c.name);
    MultiBodyModel model;
    ResizeAndReset(model, 2);
    c.place(model);
    model.AutoStep = 1;
    const double step = model.Step;
    std::fill(model.NextState, model.NextState + 8, 42.0);
    const std::vector<double> state = Copy(model.State, 8), next = Copy(model.NextState, 8);
    EXPECT_THROW(Advance(model), FloatingPointError);
    EXPECT_EQ(Copy(model.State, 8), state);
    EXPECT_EQ(Copy(model.NextState, 8), next);
    EXPECT_EQ(model.Time, step);
    EXPECT_EQ(model.Step, step);
    EXPECT_EQ(model.StepCount, 0);
  }
}

// Every body given a velocity x of 1e308 ("body #*" on the tab): the bodies
// move along x without meeting (their y differ) and every evaluation
// succeeds, but the step's result, (2 k2 + k1 + ...) / 6 + y, overflows. The
// step ends there: the adaptive rule does not run, so Step keeps its value
// instead of holding the rule's running sum.
TEST(MultiBodyModel, AnOverflowInTheStepsResultEndsTheStepBeforeTheAdaptiveRule) {
  for (int autoStep = 0; autoStep <= 1; ++autoStep) {
    SCOPED_TRACE(autoStep ? "adaptive" : "fixed");
    MultiBodyModel model;
    ResizeAndReset(model, 3);
    for (int i = 0; i < 3; ++i) model.State[VelocityIndex(i, 3)] = 1e308;
    model.Step = 1.0;
    model.AutoStep = autoStep;
    const std::vector<double> state = Copy(model.State, 12);
    try {
      Advance(model);
      ADD_FAILURE() << "no error";
    } catch (const FloatingPointError& e) {
      EXPECT_STREQ(e.what(),
                   "A value grew too large for a floating point number (floating point overflow in the integration "
                   "step).");
    }
    EXPECT_EQ(Copy(model.State, 12), state);
    EXPECT_EQ(model.Step, 1.0);
    EXPECT_EQ(model.StepCount, autoStep ? 0 : 1);
    EXPECT_EQ(model.Time, autoStep ? 1.0 : 0.0);
  }
}

TEST(MultiBodyModel, OneBodyFailsTheAdaptiveRuleAndKeepsItsStep) {
  for (double stepCoef : {0.025, 0.0}) {
    SCOPED_TRACE("StepCoef " + std::to_string(stepCoef));
    MultiBodyModel model;
    ResizeAndReset(model, 1);
    model.State[2] = 2.0;  // velocity (2, 0)
    model.AutoStep = 1;
    model.StepCoef = stepCoef;
    const std::vector<double> state = Copy(model.State, 4);

    EXPECT_THROW(Advance(model), FloatingPointError);
    EXPECT_EQ(model.Step, 0.0025);
    EXPECT_EQ(model.Time, 0.0025);
    EXPECT_EQ(model.StepCount, 0);
    EXPECT_EQ(Copy(model.State, 4), state);
    EXPECT_DOUBLE_EQ(model.NextState[0], 2.0 * 0.0025);  // the step was taken

    // Every further adaptive step fails the same way, with the same step.
    EXPECT_THROW(Advance(model), FloatingPointError);
    EXPECT_EQ(model.Step, 0.0025);
    EXPECT_EQ(model.Time, 0.005);
    EXPECT_EQ(Copy(model.State, 4), state);

    // With auto step off the body moves on with that step.
    model.AutoStep = 0;
    Advance(model);
    EXPECT_DOUBLE_EQ(model.State[0], 2.0 * 0.0025);
  }
}

}  // namespace

}  // namespace velmora
