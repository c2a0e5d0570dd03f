#include "multi_body_memory.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

#include "multi_body/rule_sum.h"

namespace velmora {

namespace {

#ifndef _WIN32
// A limit in bytes written as a number in a file, or nullopt ("max", absent).
std::optional<std::uint64_t> LimitFromFile(const char* path) {
  std::ifstream file(path);
  std::uint64_t bytes = 0;
  if (file >> bytes) return bytes;
  return std::nullopt;
}
#endif

// Whole mebibytes, rounded up for what a count needs and down for what may be
// used, so that a refused count never reads as needing no more than allowed.
std::string MebibytesUp(std::uint64_t bytes) {
  return std::to_string((bytes >> 20) + ((bytes & 0xFFFFF) != 0)) + " MiB";
}
std::string MebibytesDown(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

std::optional<std::uint64_t> MultiBodyBytes(std::int64_t n, std::uint64_t bytesPerBodyAbove) {
  if (n < 0) return std::nullopt;
  const auto count = static_cast<std::uint64_t>(n);
  // The mass, the recorded positions, three state vectors, the step's five
  // work vectors, the derivative's work values and the rule's record of at
  // most one segment per body, per body.
  constexpr std::uint64_t kSimulationPerBody = sizeof(double) * (1 + 2 + 3 * 4 + 5 * 4 + 4) + kRuleSumBytesPerSegment;
  std::uint64_t perBody = 0, total = 0;
  if (__builtin_add_overflow(kSimulationPerBody, bytesPerBodyAbove, &perBody) ||
      __builtin_mul_overflow(count, perBody, &total))
    return std::nullopt;
  return total;
}

#ifdef _WIN32
// The machine's physical memory, and no more than the process can address
// (2 or 4 GiB for a 32-bit program, whatever the machine has).
std::uint64_t MultiBodyMemoryBound() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  std::uint64_t usable = std::numeric_limits<std::uint64_t>::max();
  if (GlobalMemoryStatusEx(&status)) usable = std::min<std::uint64_t>(status.ullTotalPhys, status.ullTotalVirtual);
  return usable / 2;
}
#else
std::uint64_t MultiBodyMemoryBound() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  std::uint64_t usable = std::numeric_limits<std::uint64_t>::max();
  if (pages > 0 && pageSize > 0) usable = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
  // A container may hold the process to less than the machine has; going
  // past that limit gets the program killed instead of refused.
  for (const char* limit : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"})
    if (const auto bytes = LimitFromFile(limit)) usable = std::min(usable, *bytes);
  return usable / 2;
}
#endif

void CheckBodyCount(std::int64_t n, std::uint64_t bytesPerBodyAbove) {
  const std::string count = std::to_string(n);
  if (n < 1) throw BodyCountRefused("A body count must be at least 1, not " + count + ".");
  // The state vector has 4N elements, counted in 32-bit signed integers.
  if (n > INT_MAX / 4)
    throw BodyCountRefused("The body count " + count + " is too large: the state of 4 x " + count +
                           " values exceeds the largest array length, " + std::to_string(INT_MAX) + ".");
  const auto bytes = MultiBodyBytes(n, bytesPerBodyAbove);
  if (!bytes || *bytes > SIZE_MAX)
    throw BodyCountRefused("The body count " + count +
                           " is too large: its arrays do not fit in this program's "
                           "address space.");
  const std::uint64_t bound = MultiBodyMemoryBound();
  if (*bytes > bound)
    throw BodyCountRefused("The body count " + count + " is too large: it needs " + MebibytesUp(*bytes) +
                           " of memory, and at most " + MebibytesDown(bound) +
                           " (half of this machine's memory) may be used.");
}

}  // namespace velmora
