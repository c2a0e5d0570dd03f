#pragma once

#include <stdexcept>

/// Raised when a computation meets an invalid operation, a division by zero or
/// an overflow. Underflow and inexact results stay quiet.
class FloatingPointError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The status flags that count as errors.
int ErrorFlagsRaised();
/// Clears every floating-point status flag of the calling thread.
void ClearFloatingPointFlags();
/// Throws FloatingPointError naming `where` when an error flag is raised on
/// the calling thread. Flags are left as they are.
void ThrowOnFloatingPointError(const char* where);
