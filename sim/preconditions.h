#pragma once

// Runtime checks of the preconditions whose violation would corrupt memory or
// give a wrong result without a sign: array lengths, the blocks a part of the
// pair work owns, the drawing's arrays. They are compiled in where
// VELMORA_CHECK_PRECONDITIONS is defined (the debug and sanitizer presets,
// which also turn on the standard library's own checks) and cost nothing
// elsewhere. A violated one reports where and stops the program: it is a
// fault in the code, never in the user's input.

#include <cstdio>
#include <cstdlib>

#if defined(VELMORA_CHECK_PRECONDITIONS)
#define VELMORA_EXPECTS(condition)                                                              \
  do {                                                                                          \
    if (!(condition)) {                                                                         \
      std::fprintf(stderr, "%s:%d: precondition failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                             \
    }                                                                                           \
  } while (false)
#else
#define VELMORA_EXPECTS(condition) \
  do {                             \
  } while (false)
#endif
