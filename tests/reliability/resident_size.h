#pragma once

// The process's resident memory, for the checks that memory levels off or is
// given back: the working set on Windows, VmRSS from /proc/self/status
// elsewhere.

#include <cstdint>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#else
#include <fstream>
#include <string>
#endif

namespace velmora {

/// Resident KiB, or -1 where the system does not tell it.
inline std::int64_t ResidentKiB() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return -1;
  return static_cast<std::int64_t>(counters.WorkingSetSize / 1024);
#else
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
  return -1;
#endif
}

}  // namespace velmora
