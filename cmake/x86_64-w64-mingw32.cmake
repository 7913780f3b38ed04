# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix).
#   cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake
# The programs are linked statically (the C and C++ runtimes and winpthread
# inside each .exe), so they run under wine64 (Debian wine64) with no DLLs
# to find. CTest and gtest_discover_tests start them through the wine set
# here: quiet, with no display (console programs need none), in a wine
# prefix of the build folder's own, which wine creates on its first run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# The posix flavour has std::thread (winpthreads); the win32 one has none.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Win64 keeps the stack 16-byte aligned only, and GCC does not realign it
# for a spilled 32- or 64-byte vector (GCC bug 54412): an aligned move
# (vmovaps, vmovdqa) to such a slot faults on AVX2 and AVX-512. Debian's
# MinGW-w64 GCC is patched to emit unaligned moves there (Debian bug
# 939559) and aligns aligned local arrays by hand, so no flag is needed;
# scripts/check_mingw.sh makes sure that no aligned wide move addresses the
# stack in the programs it builds.

# Debian's wine64 package puts its loader in /usr/lib/wine (the wrapper on
# the PATH comes with the package wine).
find_program(WARP_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
  WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix ${WARP_WINE64})
