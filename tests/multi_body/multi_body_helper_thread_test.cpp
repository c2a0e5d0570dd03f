// Floating-point flags are per thread: what the helper thread raises must reach
// the caller as if one thread had done all the work.

#include "multi_body_helper_thread.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <vector>

#include "floating_point_error.h"
#include "multi_body_model.h"
#include "scoped_kernel_choice.h"

namespace {

volatile double gZero = 0.0;
volatile double gLarge = 1e300;
volatile int gFlagToRaise = 0;

// Raises gFlagToRaise by real arithmetic, but only in the helper's range.
void RaiseOnTheHelper(const MultiBodyKernelArgs& /*args*/, int begin, int /*end*/) {
  if (begin == 0) return;
  switch (gFlagToRaise) {
    case FE_INVALID:
      gZero = gZero / gZero;
      break;
    case FE_DIVBYZERO:
      gLarge = 1.0 / gZero;
      break;
    case FE_OVERFLOW:
      gLarge = gLarge * gLarge;
      break;
  }
}

TEST(MultiBodyHelperThread, FlagsRaisedOnTheHelperReachTheCaller) {
  const MultiBodyKernelArgs args{64, nullptr, nullptr, nullptr, nullptr};
  for (int flag : {FE_INVALID, FE_DIVBYZERO, FE_OVERFLOW}) {
    gZero = 0.0;
    gLarge = 1e300;
    gFlagToRaise = flag;
    ClearFloatingPointFlags();
    RunKernelOnTwoThreads(RaiseOnTheHelper, args, 32);
    EXPECT_EQ(ErrorFlagsRaised(), flag);
  }
}

TEST(MultiBodyHelperThread, FlagsTheCallerRaisedBeforeStaySet) {
  const MultiBodyKernelArgs args{64, nullptr, nullptr, nullptr, nullptr};
  gFlagToRaise = 0;
  ClearFloatingPointFlags();
  std::feraiseexcept(FE_OVERFLOW);
  RunKernelOnTwoThreads(RaiseOnTheHelper, args, 32);
  EXPECT_EQ(ErrorFlagsRaised(), FE_OVERFLOW);
}

// Two coincident bodies that only the helper's half of the bodies meets as a
// pair: the derivative must still fail.
TEST(MultiBodyHelperThread, CoincidentBodiesInTheHelpersHalfFailTheDerivative) {
  const ScopedKernelChoice split(std::nullopt, MultiBodyThreading::kSplit);
  MultiBodyModel model;
  Resize(model, 64);
  std::vector<double> state(model.InitialState, model.InitialState + 256), dydt(256);
  state[2 * 50] = state[2 * 40];
  state[2 * 50 + 1] = state[2 * 40 + 1];
  ClearFloatingPointFlags();
  EXPECT_THROW(MultiBodyDerivative(&model, 0.0, state.data(), dydt.data()), FloatingPointError);
  EXPECT_EQ(ErrorFlagsRaised(), FE_INVALID);
}

}  // namespace
