# Octave's MEX interface, located through mkoctfile: the build itself is done
# by CMake with the flags mkoctfile reports (mkoctfile's own argument parsing
# takes the word after an unknown flag as that flag's value).
#
# Defines OCTAVE_MEX_FOUND, the target octave::mex (headers and libraries) and
# warp_add_octave_mex(NAME SOURCE CORE).

find_program(MKOCTFILE_EXECUTABLE NAMES mkoctfile)
set(OCTAVE_MEX_FOUND FALSE)

function(_warp_mkoctfile_value variable result)
  execute_process(
    COMMAND ${MKOCTFILE_EXECUTABLE} -p ${variable}
    OUTPUT_VARIABLE value
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    set(value "")
  endif()
  set(${result} "${value}" PARENT_SCOPE)
endfunction()

if(MKOCTFILE_EXECUTABLE)
  _warp_mkoctfile_value(OCTINCLUDEDIR OCTAVE_INCLUDE_DIR)
  _warp_mkoctfile_value(OCTLIBDIR OCTAVE_LIBRARY_DIR)
  find_path(OCTAVE_MEX_INCLUDE_DIR mex.h HINTS "${OCTAVE_INCLUDE_DIR}" NO_DEFAULT_PATH)
  find_library(OCTAVE_OCTINTERP_LIBRARY octinterp HINTS "${OCTAVE_LIBRARY_DIR}" NO_DEFAULT_PATH)
  find_library(OCTAVE_OCTAVE_LIBRARY octave HINTS "${OCTAVE_LIBRARY_DIR}" NO_DEFAULT_PATH)
  if(OCTAVE_MEX_INCLUDE_DIR AND OCTAVE_OCTINTERP_LIBRARY AND OCTAVE_OCTAVE_LIBRARY)
    set(OCTAVE_MEX_FOUND TRUE)
  endif()
endif()

if(OCTAVE_MEX_FOUND AND NOT TARGET octave::mex)
  add_library(octave::mex INTERFACE IMPORTED)
  # mkoctfile's INCFLAGS: the include directory and its parent.
  get_filename_component(_octave_include_parent "${OCTAVE_MEX_INCLUDE_DIR}" DIRECTORY)
  target_include_directories(octave::mex INTERFACE
    "${_octave_include_parent}" "${OCTAVE_MEX_INCLUDE_DIR}")
  target_link_libraries(octave::mex INTERFACE
    "${OCTAVE_OCTINTERP_LIBRARY}" "${OCTAVE_OCTAVE_LIBRARY}")
endif()

# Builds NAME.mex from the gateway SOURCE over the static library CORE, with
# Octave's typed-data array API (mxGetSingles, ..., 64-bit dimensions), the
# one the gateways are written for on both hosts. Only
# mexFunction is exported: hidden visibility for the module's own code, and a
# version script that also keeps local the standard-library template code
# instantiated inside the module.
function(warp_add_octave_mex name source core)
  add_library(${name} MODULE ${source})
  target_link_libraries(${name} PRIVATE ${core} octave::mex)
  target_compile_definitions(${name} PRIVATE MX_HAS_INTERLEAVED_COMPLEX=1)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".mex"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  set(exports "${PROJECT_SOURCE_DIR}/mex/mex_exports.map")
  target_link_options(${name} PRIVATE
    "LINKER:--version-script=${exports}" "LINKER:--no-undefined")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${exports}")
endfunction()
