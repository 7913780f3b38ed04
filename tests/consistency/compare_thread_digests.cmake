# Runs PROGRAM threads 1 and PROGRAM threads N for every N of COUNTS, and
# fails unless they all print the same lines. EMULATOR, if given, runs it
# (a cross build's qemu or wine).
execute_process(COMMAND ${EMULATOR} ${PROGRAM} threads 1 OUTPUT_VARIABLE one RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR one STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} threads 1 failed: ${status}")
endif()
foreach(count IN LISTS COUNTS)
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} threads ${count} OUTPUT_VARIABLE many RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} threads ${count} failed: ${status}")
  endif()
  if(NOT many STREQUAL one)
    message(FATAL_ERROR "the digests on ${count} threads differ from those on one:\n${many}\nagainst\n${one}")
  endif()
endforeach()
string(REGEX MATCHALL "\n" cases "${one}")
list(LENGTH cases case_count)
message(STATUS "${case_count} cases agree to the bit on 1 and ${COUNTS} threads")
