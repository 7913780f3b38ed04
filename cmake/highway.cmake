# Google Highway, on which every kernel is written once and built for every
# instruction set it targets (the best one the CPU has is picked at run
# time; its EMU128 and SCALAR targets serve CPUs without a vector unit). It
# is required, and every build gets it by one of three routes, in order:
#
#   1. the system's Highway (its CMake package `hwy`, else pkg-config's
#      `libhwy`; Debian libhwy-dev), unless -DWARP_SYSTEM_HIGHWAY=OFF;
#   2. the pinned release built here as a static library from
#      -DWARP_HIGHWAY_SOURCE=<release tarball or unpacked folder>;
#   3. the pinned release downloaded from WARP_HIGHWAY_URL into the build
#      folder, then built as in 2.
#
# A tarball, given or downloaded, takes the same steps (SHA-256 check,
# unpacking, build): only where the file comes from differs. Whatever the
# route, the kernels are compiled by the cores with the project's own flags;
# Highway's library code (CPU detection, target choice, aligned allocation)
# decides no bit of a result.
#
# Defines the INTERFACE target warp_highway, which the cores link, and
# WARP_HIGHWAY_RELEASE_SOURCE, the tarball or folder built from (empty on
# the system route), which the package tests bundle.

set(WARP_HIGHWAY_VERSION 1.0.3)
set(WARP_HIGHWAY_SHA256 566fc77315878473d9a6bd815f7de78c73734acdcb745c3dde8579560ac5440e)
set(WARP_HIGHWAY_URL "https://github.com/google/highway/archive/refs/tags/${WARP_HIGHWAY_VERSION}.tar.gz"
  CACHE STRING "Where the Highway release tarball is downloaded from when no other route is open")
option(WARP_SYSTEM_HIGHWAY "Use the system's Highway where it is found" ON)
set(WARP_HIGHWAY_SOURCE "" CACHE PATH
  "Highway ${WARP_HIGHWAY_VERSION} release tarball or unpacked source folder, built when no system Highway is used")

add_library(warp_highway INTERFACE)

# warp_highway_fail(<what happened>...): stops the configure step, naming
# both ways out.
function(warp_highway_fail)
  string(CONCAT what ${ARGN})
  message(FATAL_ERROR
    "Google Highway ${WARP_HIGHWAY_VERSION} is required. ${what}\n"
    "Either install Highway (Debian: apt-get install libhwy-dev), or pass its "
    "release source: -DWARP_HIGHWAY_SOURCE=<highway-${WARP_HIGHWAY_VERSION}.tar.gz "
    "or its unpacked folder> (on Debian, `apt-get source --download-only highway` "
    "fetches the release tarball as highway_${WARP_HIGHWAY_VERSION}.orig.tar.gz; "
    "scripts/fetch_highway_source.sh does so without touching apt's configuration).")
endfunction()

# warp_highway_folder_version(<folder> <out>): the version a Highway source
# folder declares in hwy/highway.h, empty if it is not one.
function(warp_highway_folder_version folder out)
  set(version "")
  if(EXISTS "${folder}/hwy/highway.h" AND EXISTS "${folder}/CMakeLists.txt")
    file(STRINGS "${folder}/hwy/highway.h" lines REGEX "^#define HWY_(MAJOR|MINOR|PATCH) ")
    foreach(part MAJOR MINOR PATCH)
      string(REGEX MATCH "#define HWY_${part} ([0-9]+)" match "${lines}")
      list(APPEND version "${CMAKE_MATCH_1}")
    endforeach()
    list(JOIN version "." version)
  endif()
  set(${out} "${version}" PARENT_SCOPE)
endfunction()

# warp_highway_unpack(<tarball> <out>): checks the tarball's SHA-256 against
# the pinned release's, unpacks it once into the build folder and returns
# the source folder.
function(warp_highway_unpack tarball out)
  file(SHA256 "${tarball}" actual)
  if(NOT actual STREQUAL WARP_HIGHWAY_SHA256)
    warp_highway_fail("${tarball} is not the Highway ${WARP_HIGHWAY_VERSION} release tarball: "
      "its SHA-256 is ${actual}, the release's is ${WARP_HIGHWAY_SHA256}.")
  endif()
  set(unpacked "${CMAKE_BINARY_DIR}/_deps/highway-src")
  set(stamp "${unpacked}/.warp_unpacked_sha256")
  set(folder "${unpacked}/highway-${WARP_HIGHWAY_VERSION}")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" unpacked_sha256)
  endif()
  if(NOT unpacked_sha256 STREQUAL WARP_HIGHWAY_SHA256 OR NOT EXISTS "${folder}")
    file(REMOVE_RECURSE "${unpacked}")
    file(MAKE_DIRECTORY "${unpacked}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xzf "${tarball}"
      WORKING_DIRECTORY "${unpacked}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR NOT EXISTS "${folder}/hwy/highway.h")
      warp_highway_fail("Unpacking ${tarball} failed (${result}), or it holds no highway-${WARP_HIGHWAY_VERSION}/ folder.")
    endif()
    file(WRITE "${stamp}" "${WARP_HIGHWAY_SHA256}")
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# warp_highway_download(<out>): the release tarball, downloaded once into
# the build folder (kept there, so later configure steps need no network).
function(warp_highway_download out)
  set(tarball "${CMAKE_BINARY_DIR}/_deps/highway-${WARP_HIGHWAY_VERSION}.tar.gz")
  if(EXISTS "${tarball}")
    file(SHA256 "${tarball}" cached)
  endif()
  if(NOT cached STREQUAL WARP_HIGHWAY_SHA256)
    message(STATUS "Downloading Highway ${WARP_HIGHWAY_VERSION} from ${WARP_HIGHWAY_URL}")
    file(DOWNLOAD "${WARP_HIGHWAY_URL}" "${tarball}.part"
      STATUS status INACTIVITY_TIMEOUT 60 TLS_VERIFY ON)
    list(GET status 0 code)
    if(NOT code EQUAL 0)
      list(GET status 1 reason)
      file(REMOVE "${tarball}.part")
      if(WARP_SYSTEM_HIGHWAY)
        set(system "No system Highway was found")
      else()
        set(system "The system's Highway is not used (WARP_SYSTEM_HIGHWAY=OFF)")
      endif()
      warp_highway_fail("${system}, no WARP_HIGHWAY_SOURCE was given, and the "
        "download of ${WARP_HIGHWAY_URL} failed: ${reason}.")
    endif()
    file(RENAME "${tarball}.part" "${tarball}")
  endif()
  set(${out} "${tarball}" PARENT_SCOPE)
endfunction()

set(warp_highway_route "")
set(WARP_HIGHWAY_RELEASE_SOURCE "")
if(TARGET hwy OR TARGET hwy::hwy)
  # A project that takes this one in with add_subdirectory and has its own
  # Highway (built, or found): that one is taken.
  if(TARGET hwy)
    target_link_libraries(warp_highway INTERFACE hwy)
  else()
    target_link_libraries(warp_highway INTERFACE hwy::hwy)
  endif()
  set(warp_highway_route "the enclosing project's Highway")
elseif(WARP_SYSTEM_HIGHWAY)
  find_package(hwy CONFIG QUIET)
  if(TARGET hwy::hwy)
    target_link_libraries(warp_highway INTERFACE hwy::hwy)
    set(warp_highway_route "the system's Highway ${hwy_VERSION} (CMake package in ${hwy_DIR})")
  elseif(NOT CMAKE_CROSSCOMPILING)
    # pkg-config knows only the building machine's libraries, never a cross
    # build's, so it is asked only for native builds.
    find_package(PkgConfig QUIET)
    if(PKG_CONFIG_FOUND)
      pkg_check_modules(WARP_PC_HWY QUIET IMPORTED_TARGET libhwy)
    endif()
    if(TARGET PkgConfig::WARP_PC_HWY)
      target_link_libraries(warp_highway INTERFACE PkgConfig::WARP_PC_HWY)
      set(warp_highway_route "the system's Highway ${WARP_PC_HWY_VERSION} (pkg-config libhwy)")
    endif()
  endif()
endif()

if(NOT warp_highway_route)
  if(WARP_HIGHWAY_SOURCE STREQUAL "")
    warp_highway_download(warp_highway_tarball)
    warp_highway_unpack("${warp_highway_tarball}" warp_highway_folder)
    set(warp_highway_origin "${WARP_HIGHWAY_URL} (downloaded)")
    set(WARP_HIGHWAY_RELEASE_SOURCE "${warp_highway_tarball}")
  elseif(IS_DIRECTORY "${WARP_HIGHWAY_SOURCE}")
    set(warp_highway_folder "${WARP_HIGHWAY_SOURCE}")
    set(warp_highway_origin "${WARP_HIGHWAY_SOURCE}")
    set(WARP_HIGHWAY_RELEASE_SOURCE "${WARP_HIGHWAY_SOURCE}")
  elseif(EXISTS "${WARP_HIGHWAY_SOURCE}")
    warp_highway_unpack("${WARP_HIGHWAY_SOURCE}" warp_highway_folder)
    set(warp_highway_origin "${WARP_HIGHWAY_SOURCE}")
    set(WARP_HIGHWAY_RELEASE_SOURCE "${WARP_HIGHWAY_SOURCE}")
  else()
    warp_highway_fail("WARP_HIGHWAY_SOURCE=${WARP_HIGHWAY_SOURCE} does not exist.")
  endif()
  warp_highway_folder_version("${warp_highway_folder}" warp_highway_found_version)
  if(NOT warp_highway_found_version STREQUAL WARP_HIGHWAY_VERSION)
    warp_highway_fail("${warp_highway_folder} is not the source of Highway ${WARP_HIGHWAY_VERSION} "
      "(hwy/highway.h and CMakeLists.txt there declare '${warp_highway_found_version}').")
  endif()

  # Only the library itself, static and position independent (it goes into
  # shared host modules): no tests, contrib, examples or install of its
  # own. Its targets are built only as far as the cores need them.
  set(HWY_ENABLE_CONTRIB OFF CACHE BOOL "" FORCE)
  set(HWY_ENABLE_EXAMPLES OFF CACHE BOOL "" FORCE)
  set(HWY_ENABLE_INSTALL OFF CACHE BOOL "" FORCE)
  set(HWY_ENABLE_TESTS OFF CACHE BOOL "" FORCE)
  set(HWY_FORCE_STATIC_LIBS ON CACHE BOOL "" FORCE)
  add_subdirectory("${warp_highway_folder}" "${CMAKE_BINARY_DIR}/_deps/highway-build" EXCLUDE_FROM_ALL)
  set_target_properties(hwy PROPERTIES POSITION_INDEPENDENT_CODE ON)
  # Its headers are taken in as a system library's are, so that its code
  # meets the project's warning flags (and clang's -Werror) as the system
  # route's does.
  get_target_property(warp_highway_includes hwy INTERFACE_INCLUDE_DIRECTORIES)
  set_property(TARGET hwy APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${warp_highway_includes})
  target_link_libraries(warp_highway INTERFACE hwy)
  set(warp_highway_route "Highway ${WARP_HIGHWAY_VERSION} built from ${warp_highway_origin}")
endif()
message(STATUS "Highway: ${warp_highway_route}")
