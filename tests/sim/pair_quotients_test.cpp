// The timing of the two ways of dividing runs inside the first derivative
// that needs it, unless the program prepared the core: what its own runs
// raise must not reach that derivative's flags, and flags raised before it
// must stay.

#include "multi_body/pair_quotients.h"
#include "multi_body/pair_kernel.h"

#include <gtest/gtest.h>

#include <cfenv>

#include "floating_point_error.h"

namespace velmora {

namespace {

int gRuns[2];
volatile double gZero = 0.0;

TEST(PairQuotientMethodTiming, TimesBothWaysAndLeavesTheFlagsAsTheyWere) {
  gRuns[0] = gRuns[1] = 0;
  ClearFloatingPointFlags();
  std::feraiseexcept(FE_OVERFLOW);
  const PairQuotientMethod faster = FasterPairQuotientMethod([](const MultiBodyPairWork& work, bool oneDivision) {
    ++gRuns[oneDivision ? 1 : 0];
    work.ax[0] = gZero / gZero;  // raises "invalid"
  });
  EXPECT_EQ(ErrorFlagsRaised(), FE_OVERFLOW);
  EXPECT_GT(gRuns[0], 0);
  EXPECT_EQ(gRuns[0], gRuns[1]);
  EXPECT_TRUE(faster == PairQuotientMethod::kOneDivision || faster == PairQuotientMethod::kFourDivisions);
}

}  // namespace

}  // namespace velmora
