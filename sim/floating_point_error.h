#pragma once

#include <stdexcept>

namespace velmora {

/// Raised when a computation meets an invalid operation, a division by zero or
/// an overflow. Underflow and inexact results stay quiet.
class FloatingPointError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// What an invalid operation or a division by zero means in the models: in a
/// pair's term it is 0/0 or x/0, two bodies whose distance is zero.
inline constexpr const char* kBodiesAtTheSamePlace = "Two bodies are at the same place";
/// ... and in the adaptive step rule it is a sum of inverse squared distances
/// that is zero: no pair, or every pair so far apart that its term underflows.
inline constexpr const char* kNoPairForTheAdaptiveStep =
    "No pair of bodies is near enough to set the adaptive step: one body alone, or all too far apart";

/// The status flags that count as errors.
int ErrorFlagsRaised();
/// Clears every floating-point status flag of the calling thread.
void ClearFloatingPointFlags();
/// Clears the given status flags on the calling thread.
void ClearErrorFlags(int flags);
/// Every status flag raised on the calling thread, which are then cleared.
int TakeFloatingPointFlags();
/// Raises the given status flags on the calling thread. Flags saved with
/// TakeFloatingPointFlags are restored this way, never by fesetexceptflag,
/// which MinGW-w64 makes write them into MXCSR's mask bits (unmasking traps).
void RaiseFloatingPointFlags(int flags);
/// Makes the compiler compute `values` here, ahead of the flag test that
/// follows. The flags are no result of an operation to the compiler, which may
/// otherwise move the operation past the call that reads them (GCC does so
/// with `step = coefficient / sum` for Windows). An empty asm that claims to
/// read and change the values in memory, which every architecture has.
template <typename... T>
inline void ComputeBeforeFlagTest(T&... values) {
  (..., [](auto& value) { __asm__ __volatile__("" : "+m"(value)); }(values));
}
/// The calling thread's status flags for the life of a scope: saved when it
/// begins and restored when it ends, whatever was raised or cleared in it.
/// (Restored by clearing and raising, never by fesetexceptflag, which some C
/// libraries implement by writing the exception masks too.)
class SavedFloatingPointFlags {
 public:
  SavedFloatingPointFlags();
  ~SavedFloatingPointFlags();
  SavedFloatingPointFlags(const SavedFloatingPointFlags&) = delete;
  SavedFloatingPointFlags& operator=(const SavedFloatingPointFlags&) = delete;

 private:
  int saved_;
};

/// Throws FloatingPointError when an error flag is raised on the calling
/// thread; the message says what happened and names `where`. An overflow reads
/// as a value grown too large; an invalid operation or a division by zero as
/// `undefinedCause`. Flags are left as they are.
void ThrowOnFloatingPointError(const char* where, const char* undefinedCause = kBodiesAtTheSamePlace);

}  // namespace velmora
