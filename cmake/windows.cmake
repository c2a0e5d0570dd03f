# What the Windows builds add (the MinGW-w64 toolchain files and
# scripts/windows/third_party.sh make the rest).

# The libm subset of scripts/windows/libm, ahead of MinGW-w64's own libraries
# so that every pow and fma call resolves to it.
find_library(VELMORA_WINDOWS_LIBM_FILE velmora_libm REQUIRED)
add_library(velmora_windows_libm STATIC IMPORTED)
set_target_properties(velmora_windows_libm PROPERTIES IMPORTED_LOCATION ${VELMORA_WINDOWS_LIBM_FILE})

# velmora_windows_offscreen(TARGET...): a static Qt links only the windows
# platform plugin into a program; test programs run on the offscreen one.
function(velmora_windows_offscreen)
  # The plugin's imported target, in the caller's folder.
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  foreach(target ${ARGN})
    qt_import_plugins(${target} INCLUDE Qt6::QOffscreenIntegrationPlugin)
  endforeach()
endfunction()
