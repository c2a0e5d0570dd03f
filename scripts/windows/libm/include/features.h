/* What musl's math sources ask of its internal <features.h> (included first
   in every one by build.sh): symbols hidden
   from other shared objects, which a static Windows program has none of. */
#ifndef VELMORA_LIBM_FEATURES_H
#define VELMORA_LIBM_FEATURES_H
#define hidden
#endif
