# Cross-builds for arm64 with Debian's cross compiler and the multiarch
# (:arm64) development packages, and runs what it builds under user-mode QEMU,
# so that CTest and test discovery work on an x86-64 machine without
# binfmt_misc.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Headers and libraries of the :arm64 packages live in the multiarch folders
# under /usr; programs to run during the build are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# "max" has every feature QEMU emulates, SVE and SVE2 included, so that every
# instruction set Highway compiles for arm64 is run. The programs load the
# arm64 C library, libstdc++ and Highway of the multiarch packages
# (libc6:arm64 comes with libhwy1:arm64), as on a Debian arm64 machine. No -L
# prefix: the cross toolchain's own dynamic loader in /usr/aarch64-linux-gnu
# would be paired with the multiarch C library of another build, and creating
# a thread then never returns.
find_program(VELMORA_QEMU_AARCH64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${VELMORA_QEMU_AARCH64};-cpu;max")
