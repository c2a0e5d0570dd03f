// The fast derivative and adaptive rule against the literal ones: the same
// bits in every acceleration, distance and step, signed zeros included, and
// the same floating-point errors, for every instruction set and thread count.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "advance.h"
#include "floating_point_error.h"
#include "literal_multi_body.h"
#include "multi_body/pair_kernel.h"
#include "multi_body/pair_order.h"
#include "multi_body/pair_quotients.h"
#include "multi_body/rule_sum.h"
#include "multi_body/threads.h"
#include "multi_body_model.h"
#include "runge_kutta.h"
#include "scoped_kernel_choice.h"
#include "slow_run.h"
#include "state_layout.h"
#include "vector_target.h"

namespace velmora {

namespace {

struct Bodies {
  std::vector<double> state;  // 4N
  std::vector<double> mass;   // N
};

using BodyMaker = Bodies (*)(int n);

struct Family {
  const char* name;
  BodyMaker make;
};

// Random velocities: the derivative copies them, so they must come through too.
Bodies WithRandomVelocities(int n, std::mt19937_64& random) {
  Bodies b{std::vector<double>(StateSize(n)), std::vector<double>(n)};
  std::uniform_real_distribution<double> velocity(-3.0, 3.0);
  for (int k = PositionComponents(n); k < StateSize(n); ++k) b.state[k] = velocity(random);
  return b;
}

Bodies Scattered(int n, double scale, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  Bodies b = WithRandomVelocities(n, random);
  std::uniform_real_distribution<double> coordinate(-1.0, 1.0), mass(0.01, 1.0);
  for (int i = 0; i < n; ++i) {
    b.state[PositionIndex(i)] = scale * coordinate(random);
    b.state[PositionIndex(i) + 1] = scale * coordinate(random);
    b.mass[i] = mass(random);
  }
  return b;
}

Bodies Random(int n) { return Scattered(n, 10.0, 1); }
// Differences near 1e-100: cubes near 1e-300 stay normal.
Bodies Tiny(int n) { return Scattered(n, 1e-100, 2); }
// Squares become subnormal and cubes underflow to zero: division by zero.
Bodies Subnormal(int n) { return Scattered(n, 1e-160, 3); }
// Cubes near 1e300 stay finite.
Bodies Huge(int n) { return Scattered(n, 1e100, 4); }
// Squares overflow: the overflow error.
Bodies NearOverflow(int n) { return Scattered(n, 1e300, 5); }

// All on the x axis: every y difference is zero.
Bodies Collinear(int n) {
  std::mt19937_64 random(6);
  Bodies b = WithRandomVelocities(n, random);
  for (int i = 0; i < n; ++i) {
    b.state[PositionIndex(i)] = 0.75 * i - 3.0;
    b.state[PositionIndex(i) + 1] = 0.0;
    b.mass[i] = 1.0 / (i + 2);
  }
  return b;
}

// Exact integer coordinates: many equal components, exact differences.
Bodies IntegerGrid(int n) {
  std::mt19937_64 random(7);
  Bodies b = WithRandomVelocities(n, random);
  const int side = static_cast<int>(std::ceil(std::sqrt(n)));
  for (int i = 0; i < n; ++i) {
    b.state[PositionIndex(i)] = i % side - side / 2;
    b.state[PositionIndex(i) + 1] = i / side;
    b.mass[i] = 1 + i % 3;
  }
  return b;
}

// Coordinates and masses of +0 and -0, so that differences, terms and sums are
// zeros whose sign depends on the order of every operation. Even bodies lie on
// the y axis, odd ones on the x axis, no two at the same place.
Bodies SignedZeros(int n) {
  std::mt19937_64 random(8);
  Bodies b = WithRandomVelocities(n, random);
  const double masses[] = {0.0, -0.0, 1.0, -0.0, 0.0, 2.5};
  for (int i = 0; i < n; ++i) {
    const double zero = (i / 2) % 2 == 0 ? 0.0 : -0.0;
    b.state[PositionIndex(i)] = i % 2 == 0 ? zero : i + 1.0;
    b.state[PositionIndex(i) + 1] = i % 2 == 0 ? i + 1.0 : zero;
    b.mass[i] = masses[i % 6];
  }
  return b;
}

// Zero, negative zero and negative masses among positive ones.
Bodies MixedSignMasses(int n) {
  Bodies b = Scattered(n, 5.0, 9);
  const double masses[] = {0.0, -0.75, 1.5, -0.0, -2.0};
  for (int i = 0; i < n; ++i) b.mass[i] = masses[i % 5];
  return b;
}

// Two bodies at the same place (the last two of the first few): 0/0.
Bodies Coincident(int n) {
  Bodies b = Random(n);
  if (n >= 2) {
    const int a = std::min(n, 5) - 2;
    b.state[PositionIndex(a + 1)] = b.state[PositionIndex(a)];
    b.state[PositionIndex(a + 1) + 1] = b.state[PositionIndex(a) + 1];
  }
  return b;
}

// Massless bodies, so that every one moves in a straight line: the first,
// moving at speed 1 along x, reaches the second, at rest 0.0025 ahead, exactly
// at the trial state of the last evaluation of a step of 0.0025, which then
// divides 0 by 0.
Bodies MeetInTheLastEvaluation(int n) {
  Bodies b = Random(n);
  std::fill(b.mass.begin(), b.mass.end(), 0.0);
  if (n >= 2) {
    b.state[PositionIndex(1)] = b.state[PositionIndex(0)] + 0.0025;
    b.state[PositionIndex(1) + 1] = b.state[PositionIndex(0) + 1];
    b.state[VelocityIndex(0, n)] = 1.0;
    b.state[VelocityIndex(0, n) + 1] = 0.0;
    b.state[VelocityIndex(1, n)] = 0.0;
    b.state[VelocityIndex(1, n) + 1] = 0.0;
  }
  return b;
}

const Family kFamilies[] = {
    {"random", Random},
    {"collinear", Collinear},
    {"integer grid", IntegerGrid},
    {"signed zeros", SignedZeros},
    {"zero and negative masses", MixedSignMasses},
    {"tiny", Tiny},
    {"subnormal", Subnormal},
    {"huge", Huge},
    {"near overflow", NearOverflow},
    {"coincident", Coincident},
    {"meeting in a step's last evaluation", MeetInTheLastEvaluation},
};

// The fewest bodies the automatic choice splits into `parts` parts.
int AutomaticThreshold(int parts) {
  int n = 2;
  while (PairCount(n) / kPairsPerPart < static_cast<unsigned>(parts)) ++n;
  return n;
}

// Every lane edge of vectors of 2, 4, 8, 16 and 32 doubles (and of the row
// groups of 1, 2 and 4 rows, and of blocks of bodies); both sides of the
// counts where the automatic choice takes two and four parts; and a size
// whose sum has many segments (rule_sum.h), whose running sum crosses binades
// inside and at the edges of segments.
std::vector<int> Sizes() {
  std::vector<int> sizes = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 100};
  for (int parts : {2, 4}) {
    sizes.push_back(AutomaticThreshold(parts) - 1);
    sizes.push_back(AutomaticThreshold(parts));
  }
  // In a slow run 400 bodies stand for 1000: their 79 800 pairs still fill
  // 38 segments, at a sixth of the cost. Every lane edge and tail lies in the
  // smaller sizes, which stay.
  static_assert(400 * 399 / 2 > 32 * kSegmentTerms);
  sizes.push_back(SlowRun() ? 400 : 1000);
  return sizes;
}

// A value no derivative writes: entries the evaluation does not write must keep it.
const double kUntouched = std::bit_cast<double>(std::uint64_t{0x7ff4dead0000beefULL});

std::vector<std::uint64_t> Bits(const double* values, std::size_t n) {
  std::vector<std::uint64_t> bits;
  for (std::size_t k = 0; k < n; ++k) bits.push_back(std::bit_cast<std::uint64_t>(values[k]));
  return bits;
}

struct RuleResult {
  std::uint64_t step;
  int errorFlags;
  bool threw;
  bool operator==(const RuleResult&) const = default;
};

struct Evaluation {
  std::vector<std::uint64_t> derivative;
  int errorFlags;
  bool threw;
  // The adaptive rule right after it, over the distances it evaluated at
  // (whatever the derivative gave, and also when it failed).
  RuleResult rule;
};

// The derivative, then the rule, of a model of type Model (the literal one
// keeps its distances, the fast one the positions they come from).
template <class Model>
Evaluation Evaluate(DerivativeFunc derivative, void (*rule)(Model&), const Bodies& bodies) {
  const int n = static_cast<int>(bodies.mass.size());
  Model model;
  Resize(model, n);
  std::copy(bodies.mass.begin(), bodies.mass.end(), model.Mass);
  std::vector<double> dydt(StateSize(n), kUntouched);

  Evaluation result{};
  ClearFloatingPointFlags();
  try {
    derivative(&model, 0.0, bodies.state.data(), dydt.data());
  } catch (const FloatingPointError&) {
    result.threw = true;
  }
  result.errorFlags = ErrorFlagsRaised();
  result.derivative = Bits(dydt.data(), dydt.size());

  model.StepCoef = 0.025;
  ClearFloatingPointFlags();
  try {
    rule(model);
  } catch (const FloatingPointError&) {
    result.rule.threw = true;
  }
  result.rule.errorFlags = ErrorFlagsRaised();
  result.rule.step = std::bit_cast<std::uint64_t>(model.Step);
  return result;
}

// One adaptive step from the family's bodies: everything it leaves in the
// model, and which error it reports where.
struct StepResult {
  std::vector<std::uint64_t> state;
  std::uint64_t step;
  std::uint64_t time;
  std::int32_t stepCount;
  int errorFlags;
  std::string error;
};

// The parenthesis of an error message, which says which flag and where;
// the literal functions name themselves there as "the literal ...".
std::string WhatAndWhere(std::string message) {
  message.erase(0, message.rfind('('));
  if (const auto literal = message.find("literal "); literal != std::string::npos) message.erase(literal, 8);
  return message;
}

template <class Model>
StepResult AdaptiveStep(void (*advance)(Model&), const Bodies& bodies) {
  const int n = static_cast<int>(bodies.mass.size());
  Model model;
  Resize(model, n);
  std::copy(bodies.mass.begin(), bodies.mass.end(), model.Mass);
  std::copy(bodies.state.begin(), bodies.state.end(), model.State);
  model.AutoStep = 1;
  model.Step = 0.0025;
  model.StepCoef = 0.025;
  StepResult result{};
  try {
    advance(model);
  } catch (const FloatingPointError& error) {
    result.error = WhatAndWhere(error.what());
  }
  result.errorFlags = ErrorFlagsRaised();
  result.state = Bits(model.State, 4 * static_cast<std::size_t>(n));
  result.step = std::bit_cast<std::uint64_t>(model.Step);
  result.time = std::bit_cast<std::uint64_t>(model.Time);
  result.stepCount = model.StepCount;
  return result;
}

// The step as written out: the literal derivative, four times, then the literal rule.
void LiteralAdvance(LiteralMultiBodyModel& model) {
  AdvanceModel(model, StateSize(model.Count), &model, LiteralMultiBodyDerivative, LiteralMultiBodyAutoStep);
}

// What the literal derivative and rule give for one family and size, worked
// out once for all the instruction sets and threadings compared with it.
struct Literal {
  Bodies bodies;
  Evaluation evaluation;
};

const Literal& LiteralFor(const Family& family, int n) {
  static std::map<std::pair<const Family*, int>, Literal> cache;
  auto [entry, added] = cache.try_emplace({&family, n});
  Literal& literal = entry->second;
  if (added) {
    literal.bodies = family.make(n);
    literal.evaluation = Evaluate(LiteralMultiBodyDerivative, LiteralMultiBodyAutoStep, literal.bodies);
  }
  return literal;
}

// The literal step, worked out only where a test asks for it: it costs four
// literal derivatives.
const StepResult& LiteralStepFor(const Family& family, int n) {
  static std::map<std::pair<const Family*, int>, StepResult> cache;
  auto [entry, added] = cache.try_emplace({&family, n});
  if (added) entry->second = AdaptiveStep(LiteralAdvance, LiteralFor(family, n).bodies);
  return entry->second;
}

Evaluation FastEvaluation(const Bodies& bodies) { return Evaluate(MultiBodyDerivative, MultiBodyAutoStep, bodies); }

struct Choice {
  std::int64_t target;
  int threads;  // or kAutomaticThreads
  PairQuotientMethod quotients;
};

// Forces everything a Choice names for the life of the switch returned.
ScopedKernelChoice Force(const Choice& choice) { return {choice.target, choice.threads, choice.quotients}; }

// Printed by name, so that test names stay the same from run to run.
void PrintTo(const Choice& choice, std::ostream* out) {
  *out << VectorTargetName(choice.target) << "/" << choice.threads << "/" << PairQuotientMethodName(choice.quotients);
}

// Whether the pair kernel divides a pair's terms with one division on this
// target when asked to: only where it has fused multiply-add.
bool HasOneDivision(std::int64_t target) {
  const ScopedKernelChoice choice(target, 1, PairQuotientMethod::kOneDivision);
  return PairKernelQuotientMethod() == PairQuotientMethod::kOneDivision;
}

// Every target on one thread and on four, with `dividing` each way the target
// has of dividing a pair's terms; the widest also on 2, 3, 7 and 15 threads
// (forced counts above the CPUs included: the bits must not depend on them);
// then the automatic choice of all on the widest.
std::vector<Choice> EveryChoice(bool dividing) {
  std::vector<Choice> choices;
  for (std::int64_t target : VectorTargets()) {
    std::vector<PairQuotientMethod> methods = {PairQuotientMethod::kAuto};
    if (dividing && HasOneDivision(target))
      methods = {PairQuotientMethod::kFourDivisions, PairQuotientMethod::kOneDivision};
    std::vector<int> threadCounts = {1, 4};
    if (target == VectorTargets().front()) threadCounts = {1, 2, 3, 4, 7, 15};
    for (int threads : threadCounts)
      for (PairQuotientMethod quotients : methods) choices.push_back({target, threads, quotients});
  }
  choices.push_back({VectorTargets().front(), kAutomaticThreads, PairQuotientMethod::kAuto});
  return choices;
}

std::string ChoiceName(const testing::TestParamInfo<Choice>& info) {
  const Choice& choice = info.param;
  const std::string target = VectorTargetName(choice.target);
  if (choice.threads == kAutomaticThreads) return target + "_Automatic";
  const std::string threads = std::to_string(choice.threads) + (choice.threads == 1 ? "Thread" : "Threads");
  if (choice.quotients == PairQuotientMethod::kAuto) return target + "_" + threads;
  return target + "_" + threads + "_" + PairQuotientMethodName(choice.quotients);
}

class MultiBodyBitIdentity : public testing::TestWithParam<Choice> {};

// check(family, n) for every family and size, each under its own trace.
template <class Check>
void ForEveryFamilyAndSize(Check check) {
  for (const Family& family : kFamilies) {
    for (int n : Sizes()) {
      SCOPED_TRACE(std::string(family.name) + ", N = " + std::to_string(n));
      check(family, n);
    }
  }
}

TEST_P(MultiBodyBitIdentity, MatchesTheLiteralDerivativeBitForBit) {
  ForEveryFamilyAndSize([this](const Family& family, int n) {
    const Literal& literal = LiteralFor(family, n);
    const Evaluation& expected = literal.evaluation;
    const ScopedKernelChoice choice = Force(GetParam());
    const Evaluation actual = FastEvaluation(literal.bodies);
    EXPECT_EQ(actual.threw, expected.threw);
    EXPECT_EQ(actual.errorFlags, expected.errorFlags);
    EXPECT_EQ(actual.derivative, expected.derivative);
  });
}

// The step's last evaluation takes the rule's sum after its pairs, over the
// same parts: the whole step must still be the literal one, with the same
// error reported at the same point.
TEST_P(MultiBodyBitIdentity, AdaptiveStepMatchesTheLiteralStepBitForBit) {
  ForEveryFamilyAndSize([this](const Family& family, int n) {
    const StepResult& expected = LiteralStepFor(family, n);
    const ScopedKernelChoice choice = Force(GetParam());
    const StepResult actual = AdaptiveStep(Advance, LiteralFor(family, n).bodies);
    EXPECT_EQ(actual.error, expected.error);
    EXPECT_EQ(actual.errorFlags, expected.errorFlags);
    EXPECT_EQ(actual.state, expected.state);
    EXPECT_EQ(actual.step, expected.step);
    EXPECT_EQ(actual.time, expected.time);
    EXPECT_EQ(actual.stepCount, expected.stepCount);
  });
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, MultiBodyBitIdentity, testing::ValuesIn(EveryChoice(true)), ChoiceName);

// The rule on its own, over the distances of the positions the derivative
// recorded (also where it failed), which it computes again: the literal rule
// over the literal derivative's distances, step and flags. It divides no
// pair's terms: every target and threading, once.
class AutoStepRuleBitIdentity : public testing::TestWithParam<Choice> {};

TEST_P(AutoStepRuleBitIdentity, MatchesTheLiteralRuleBitForBit) {
  ForEveryFamilyAndSize([this](const Family& family, int n) {
    const Literal& literal = LiteralFor(family, n);
    const ScopedKernelChoice choice = Force(GetParam());
    EXPECT_EQ(FastEvaluation(literal.bodies).rule, literal.evaluation.rule);
  });
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, AutoStepRuleBitIdentity, testing::ValuesIn(EveryChoice(false)), ChoiceName);

// The families must reach what they are named for, or the table above proves
// less than it claims.
TEST(MultiBodyBitIdentityFamilies, FailingFamiliesFailAndTheOthersDoNot) {
  const struct {
    BodyMaker make;
    int flags;
  } cases[] = {
      {Random, 0},
      {Collinear, 0},
      {IntegerGrid, 0},
      {SignedZeros, 0},
      {MixedSignMasses, 0},
      {Tiny, 0},
      {Huge, 0},
      {Subnormal, FE_DIVBYZERO},
      {NearOverflow, FE_OVERFLOW},
      {Coincident, FE_INVALID},
      {MeetInTheLastEvaluation, 0},
  };
  for (const auto& c : cases) {
    const Evaluation e = Evaluate(LiteralMultiBodyDerivative, LiteralMultiBodyAutoStep, c.make(64));
    EXPECT_EQ(e.errorFlags & c.flags, c.flags);
    EXPECT_EQ(e.threw, c.flags != 0);
  }
  // Its start is fine, and so are the trial states of the first three
  // evaluations; the step fails in the last.
  EXPECT_EQ(AdaptiveStep(LiteralAdvance, MeetInTheLastEvaluation(64)).error,
            "(invalid floating point operation in the multi-body derivative).");
}

// The instruction sets this run checks; with VELMORA_EXPECTED_TARGETS (names
// separated by blanks) the run fails unless each of them is among them, so that
// an emulator or a processor without a feature cannot pass unnoticed.
TEST(VectorTargetsChecked, IncludeTheExpectedOnes) {
  std::string names = " ";
  for (std::int64_t target : VectorTargets()) names += std::string(VectorTargetName(target)) + " ";
  std::cout << "Instruction sets checked bit for bit:" << names << "\n";
  const char* expected = std::getenv("VELMORA_EXPECTED_TARGETS");
  std::istringstream list(expected != nullptr ? expected : "");
  for (std::string name; list >> name;)
    EXPECT_NE(names.find(" " + name + " "), std::string::npos) << name << " is not among them";
}

}  // namespace

}  // namespace velmora
