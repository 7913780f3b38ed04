# cmake -DNM=<nm> -DMODULE=<file.mex> -P check_exports.cmake
# The module's dynamic symbol table defines mexFunction and nothing else.
execute_process(
  COMMAND ${NM} -D --defined-only ${MODULE}
  OUTPUT_VARIABLE table
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${table}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND names ${name})
endforeach()
if(NOT names STREQUAL "mexFunction")
  message(FATAL_ERROR "${MODULE} exports: ${names}; expected only mexFunction")
endif()
message(STATUS "${MODULE} exports only mexFunction")
