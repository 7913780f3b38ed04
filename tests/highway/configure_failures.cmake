# cmake -DSOURCE_DIR=... -DSCRATCH=... -DGENERATOR=... -DCXX_COMPILER=... -P configure_failures.cmake
#
# Each case configures the project afresh with WARP_SYSTEM_HIGHWAY=OFF and
# requires the configure step to fail with exactly one error that holds the
# case's own words and, where the user has to act, both ways out.

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
file(WRITE "${SCRATCH}/not-highway.tar.gz" "not the release")
file(MAKE_DIRECTORY "${SCRATCH}/not-highway")
set(unreachable "http://127.0.0.1:9/highway-1.0.3.tar.gz")
set(ways_out "apt-get install libhwy-dev" "-DWARP_HIGHWAY_SOURCE=<highway-1.0.3.tar.gz")

# case name | WARP_HIGHWAY_SOURCE | WARP_HIGHWAY_URL | words the error must hold
set(cases
  "offline|-|${unreachable}|no WARP_HIGHWAY_SOURCE was given,download of ${unreachable} failed"
  "tarball of other bytes|${SCRATCH}/not-highway.tar.gz|${unreachable}|is not the Highway 1.0.3 release tarball,566fc77315878473d9a6bd815f7de78c73734acdcb745c3dde8579560ac5440e"
  "download of other bytes|-|file://${SCRATCH}/not-highway.tar.gz|is not the Highway 1.0.3 release tarball"
  "folder of something else|${SCRATCH}/not-highway|${unreachable}|is not the source of Highway 1.0.3"
  "missing source|${SCRATCH}/nothing-here.tar.gz|${unreachable}|does not exist")

set(failures "")
set(index 0)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 source)
  list(GET fields 2 url)
  list(GET fields 3 words)
  string(REPLACE "," ";" words "${words}")
  if(source STREQUAL "-")
    set(source "")
  endif()
  math(EXPR index "${index} + 1")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${SCRATCH}/build${index}" -G "${GENERATOR}"
      "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
      -DWARP_SYSTEM_HIGHWAY=OFF "-DWARP_HIGHWAY_SOURCE=${source}" "-DWARP_HIGHWAY_URL=${url}"
      -DWARP_BUILD_MEX=OFF -DWARP_BUILD_TESTS=OFF -DWARP_BUILD_BENCH=OFF
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  # The message is wrapped to the terminal's width: compare without line breaks.
  string(REGEX REPLACE "[ \n]+" " " flat "${errors}")
  string(REGEX MATCHALL "CMake Error" error_count "${errors}")
  list(LENGTH error_count error_count)
  if(result EQUAL 0)
    string(APPEND failures "\n${name}: the configure step succeeded")
  elseif(NOT error_count EQUAL 1)
    string(APPEND failures "\n${name}: ${error_count} errors instead of one:\n${errors}")
  else()
    foreach(word IN LISTS words ways_out)
      string(REGEX REPLACE "[ \n]+" " " word "${word}")
      string(FIND "${flat}" "${word}" at)
      if(at EQUAL -1)
        string(APPEND failures "\n${name}: the error does not say \"${word}\":\n${errors}")
      endif()
    endforeach()
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
if(failures)
  message(FATAL_ERROR "Highway routes that should stop clearly:${failures}")
endif()
list(LENGTH cases count)
message(STATUS "${count} failing Highway routes stop the configure step with one clear error")
