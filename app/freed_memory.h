#pragma once

/// Hands the memory the allocator keeps from blocks already freed back to the
/// system, where the C library allows it (glibc), so that after a large body
/// count and a smaller one the process holds about what the smaller one needs.
void ReturnFreedMemory();
