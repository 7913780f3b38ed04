# Cross build for 64-bit Arm Linux with Debian's g++-aarch64-linux-gnu.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# The programs built run under qemu-aarch64 (Debian qemu-user) over the cross
# compiler's C and C++ libraries; CTest and gtest_discover_tests start them
# through the emulator set here.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Target libraries and headers come from the cross compiler's root and from
# any root given with -DCMAKE_FIND_ROOT_PATH (say, arm64 packages unpacked
# into a folder, as scripts/check_arm64.sh does with Debian's arm64 Highway);
# build tools from the host. Libraries found in such a folder are outside the
# emulator's root, so the programs reach them through the build RPATH that
# CMake gives them (qemu tries a path under -L first, then the path itself).
list(APPEND CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
