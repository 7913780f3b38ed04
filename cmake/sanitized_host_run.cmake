# cmake -DOCTAVE=<octave-cli> -DSCRIPT=<code> -DPRELOAD=<runtimes> -DLOG_DIR=<dir>
#       [-DEXTRA_ASAN_OPTIONS=<a=b:c=d>] -P sanitized_host_run.cmake
#
# Runs one host test in octave-cli with the sanitizer runtimes preloaded, for
# modules built with WARP_SANITIZE. Fails on any address or undefined-
# behaviour report, and on any leak of memory allocated during a call into a
# module. Octave itself leaks a few thousand objects at exit (its type tables
# and the like); those are allowed, and told apart from ours by their stacks:
# every allocation the modules make runs through Octave's `call_mex`. The
# modules are unloaded before the leak check, so their own frames show only
# as "<unknown module>"; the slow unwinder keeps the stacks whole through
# Octave's libraries, which are built without frame pointers.
foreach(variable OCTAVE SCRIPT PRELOAD LOG_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "sanitized_host_run.cmake: ${variable} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${LOG_DIR}")
file(MAKE_DIRECTORY "${LOG_DIR}")

# Exit code 23 marks "leaks found": any other non-zero code is a failure.
set(leak_exit_code 23)
set(asan_options "log_path=${LOG_DIR}/report:exitcode=${leak_exit_code}:detect_leaks=1")
string(APPEND asan_options ":fast_unwind_on_malloc=0:malloc_context_size=60")
if(EXTRA_ASAN_OPTIONS)
  string(APPEND asan_options ":${EXTRA_ASAN_OPTIONS}")
endif()
set(ENV{ASAN_OPTIONS} "${asan_options}")
set(ENV{UBSAN_OPTIONS} "log_path=${LOG_DIR}/report:print_stacktrace=1:halt_on_error=1")
set(ENV{LD_PRELOAD} "${PRELOAD}")

# The leak check at exit replaces Octave's exit status, so the script's own
# success is told by a file it writes once the test has run.
set(passed "${LOG_DIR}/passed")
execute_process(
  COMMAND ${OCTAVE} --no-gui --norc --no-history --eval
    "${SCRIPT}\nfclose(fopen('${passed}', 'w'));"
  RESULT_VARIABLE status)
unset(ENV{LD_PRELOAD})

file(GLOB reports "${LOG_DIR}/report.*")
set(failures "")
set(host_leaks 0)
string(ASCII 31 separator)
foreach(report IN LISTS reports)
  file(READ "${report}" text)
  # A report is a run of records separated by blank lines; leak records
  # start with "Direct leak" or "Indirect leak".
  string(REGEX REPLACE "\n[ \t]*\n" "\n${separator}" text "${text}")
  # Keep list syntax out of the records: semicolons and brackets.
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "${separator}" ";" records "${text}")
  foreach(record IN LISTS records)
    string(STRIP "${record}" record)
    if(record STREQUAL "" OR record MATCHES "^=+$")
      continue()
    endif()
    if(record MATCHES "^(Direct|Indirect) leak")
      if(record MATCHES "call_mex|octave_mex_function|\\.mex[+)]")
        string(APPEND failures "${record}\n\n")
      else()
        math(EXPR host_leaks "${host_leaks} + 1")
      endif()
    elseif(record MATCHES "LeakSanitizer: detected memory leaks$"
           OR record MATCHES "^SUMMARY: AddressSanitizer: [0-9]+ byte\\(s\\) leaked")
      # The header and summary of the leak report, judged by its records.
    else()
      string(APPEND failures "${record}\n\n")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "sanitizer reports from the modules:\n${failures}")
endif()
if(NOT EXISTS "${passed}" OR (NOT status EQUAL 0 AND NOT status EQUAL leak_exit_code))
  message(FATAL_ERROR "octave-cli failed (exit status ${status})")
endif()
if(status EQUAL leak_exit_code AND host_leaks EQUAL 0)
  message(FATAL_ERROR "octave-cli exited with the leak code but left no leak report")
endif()
message(STATUS "no sanitizer report from the modules; "
  "${host_leaks} leak records of Octave's own allocations ignored")
