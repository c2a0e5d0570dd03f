/* What musl's software fma asks of its internal "atomic.h": the count of
   leading zero bits of a non-zero 64-bit integer. */
#ifndef VELMORA_LIBM_ATOMIC_H
#define VELMORA_LIBM_ATOMIC_H
#include <stdint.h>
static inline int a_clz_64(uint64_t x) { return __builtin_clzll(x); }
#endif
