# Cross-builds for 32-bit Windows with Debian's MinGW-w64 (see
# x86_64-w64-mingw32.cmake). Floating-point arithmetic goes through SSE2, as on
# x86-64, so that results are the same bits: the x87 unit rounds to 64-bit
# mantissas. Windows keeps the stack 4-byte aligned at 32 bits, hence the
# realignment for the 16-byte vector spills.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)
set(VELMORA_MINGW_TRIPLET i686-w64-mingw32)
set(VELMORA_MINGW_ARCH_FLAGS "-msse2 -mfpmath=sse -mstackrealign")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
