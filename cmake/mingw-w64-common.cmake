# What both MinGW-w64 toolchain files share; they set VELMORA_MINGW_TRIPLET
# (and VELMORA_MINGW_ARCH_FLAGS) first. VELMORA_WINDOWS_PREFIX names the
# folder of the Windows builds of Qt, Highway, GoogleTest and the libm subset
# (scripts/windows/third_party.sh); only it and MinGW-w64's own folder are
# searched, so that no Linux library under /usr is ever picked up.
set(CMAKE_C_COMPILER ${VELMORA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMORA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMORA_MINGW_TRIPLET}-windres)
set(CMAKE_C_FLAGS_INIT "${VELMORA_MINGW_ARCH_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${VELMORA_MINGW_ARCH_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMORA_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${VELMORA_MINGW_TRIPLET} ${VELMORA_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine, also to list their tests at build time.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine_run.sh)
