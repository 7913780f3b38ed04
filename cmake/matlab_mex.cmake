# MATLAB modules, built only where MATLAB is installed. They use the
# typed-data array API of R2018a (like `mex -R2018a`: mxGetSingles, ...,
# 64-bit dimensions), the same one the Octave modules are built with.
#
# Defines warp_add_matlab_mex(NAME SOURCE CORE) when MATLAB is found.

option(WARP_BUILD_MATLAB "Build the MATLAB modules where MATLAB is installed" ON)
set(Matlab_FOUND FALSE)
if(WARP_BUILD_MATLAB)
  find_package(Matlab QUIET COMPONENTS MX_LIBRARY)
endif()

if(Matlab_FOUND)
  function(warp_add_matlab_mex name source core)
    matlab_add_mex(NAME ${name}_matlab MODULE SRC ${source}
      OUTPUT_NAME ${name} LINK_TO ${core} R2018a)
    set_target_properties(${name}_matlab PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endfunction()
endif()
