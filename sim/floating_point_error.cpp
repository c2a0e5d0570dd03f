#include "floating_point_error.h"

#include <cfenv>
#include <string>

namespace velmora {

namespace {
constexpr int kErrorFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
}

int ErrorFlagsRaised() { return std::fetestexcept(kErrorFlags); }

void ClearFloatingPointFlags() { std::feclearexcept(FE_ALL_EXCEPT); }

void ClearErrorFlags(int flags) { std::feclearexcept(flags); }

int TakeFloatingPointFlags() {
  const int raised = std::fetestexcept(FE_ALL_EXCEPT);
  std::feclearexcept(FE_ALL_EXCEPT);
  return raised;
}

void RaiseFloatingPointFlags(int flags) {
  if (flags != 0) std::feraiseexcept(flags);
}

SavedFloatingPointFlags::SavedFloatingPointFlags() : saved_(std::fetestexcept(FE_ALL_EXCEPT)) {}

SavedFloatingPointFlags::~SavedFloatingPointFlags() {
  std::feclearexcept(FE_ALL_EXCEPT);
  RaiseFloatingPointFlags(saved_);
}

void ThrowOnFloatingPointError(const char* where, const char* undefinedCause) {
  const int raised = ErrorFlagsRaised();
  if (raised == 0) return;
  // An overflow comes first: the infinity it leaves behind turns later
  // operations (inf - inf, 0 * inf) invalid, and that is not their cause.
  if (raised & FE_OVERFLOW)
    throw FloatingPointError(
        std::string("A value grew too large for a floating point number (floating point overflow in ") + where + ").");
  const char* flag = (raised & FE_INVALID) ? "invalid floating point operation" : "floating point division by zero";
  throw FloatingPointError(std::string(undefinedCause) + " (" + flag + " in " + where + ").");
}

}  // namespace velmora
