/* What musl's libm.h asks of <endian.h>: Windows runs little-endian only. */
#ifndef VELMORA_LIBM_ENDIAN_H
#define VELMORA_LIBM_ENDIAN_H
#define __LITTLE_ENDIAN 1234
#define __BIG_ENDIAN 4321
#define __BYTE_ORDER __LITTLE_ENDIAN
#endif
