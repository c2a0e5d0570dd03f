#!/usr/bin/env bash
# build.sh TRIPLET MUSL_SOURCE BUILD_DIR PREFIX: builds libvelmora_libm.a
# (README) with TRIPLET's MinGW-w64 C compiler from musl's unpacked sources
# and installs it into PREFIX/lib.
set -euo pipefail
triplet=$1 musl=$2 build=$3 prefix=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cc=$triplet-gcc-posix
flags=(-std=c99 -O2 -fno-math-errno -I"$here/include" -include features.h -I"$musl/src/internal" -I"$musl/arch/generic")
# As glibc builds them for x86 at 32 bits too: arithmetic in SSE2 registers.
[ "$triplet" = i686-w64-mingw32 ] && flags+=(-msse2 -mfpmath=sse)
mkdir -p "$build" "$prefix/lib"
objects=()
compile() {  # compile OUTPUT SOURCE FLAG...
  local out=$build/$1 src=$2
  shift 2
  "$cc" "${flags[@]}" "$@" -c "$src" -o "$out"
  objects+=("$out")
}
for f in pow_data exp_data __math_divzero __math_invalid __math_oflow __math_uflow __math_xflow; do
  compile "$f.o" "$musl/src/math/$f.c"
done
# The FMA build lets the compiler contract multiply-adds, as glibc's does
# (GCC's default for GNU C); musl's x86-64 fma is then the fused instruction.
compile pow_fma.o "$musl/src/math/pow.c" -mfma -mavx2 -ffp-contract=fast -Dpow=velmora_pow_fma
compile pow_generic.o "$musl/src/math/pow.c" -ffp-contract=fast -Dpow=velmora_pow_generic
compile fma_fma.o "$musl/src/math/x86_64/fma.c" -mfma -mavx2 -Dfma=velmora_fma_fma
compile fma_generic.o "$musl/src/math/x86_64/fma.c" -mno-fma -mno-fma4 -Dfma=velmora_fma_generic
compile dispatch.o "$here/dispatch.c"
"$triplet-ar" rcs "$prefix/lib/libvelmora_libm.a" "${objects[@]}"
