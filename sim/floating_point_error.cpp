#include "floating_point_error.h"

#include <cfenv>
#include <string>

namespace {
constexpr int kErrorFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
}

int ErrorFlagsRaised() { return std::fetestexcept(kErrorFlags); }

void ClearFloatingPointFlags() { std::feclearexcept(FE_ALL_EXCEPT); }

void ThrowOnFloatingPointError(const char* where) {
  const int raised = ErrorFlagsRaised();
  if (raised == 0) return;
  // Most specific first: 0/0 of coincident bodies sets only "invalid".
  const char* what = (raised & FE_INVALID)    ? "Invalid floating point operation"
                     : (raised & FE_DIVBYZERO) ? "Floating point division by zero"
                                               : "Floating point overflow";
  throw FloatingPointError(std::string(what) + " in " + where);
}
