# cmake -DEXPECT=<regex> -P expect-rejection.cmake -- <checker> [argument...]
#
# Runs a checker on a fixture it must reject, and passes only when it does so
# for the fixture's reason: the checker fails (ends with an exit status other
# than 0) and what it printed matches EXPECT. A checker that prints the
# verdict and still passes, that is killed, or that fails for another reason
# (a missing tool, another violation) fails here. CTest's own
# PASS_REGULAR_EXPRESSION would read the words alone and ignore the status.
set(_checker)
set(_after_separator OFF)
math(EXPR _last "${CMAKE_ARGC} - 1")
foreach(_i RANGE ${_last})
  if(_after_separator)
    list(APPEND _checker "${CMAKE_ARGV${_i}}")
  elseif(CMAKE_ARGV${_i} STREQUAL "--")
    set(_after_separator ON)
  endif()
endforeach()
if(NOT _checker OR NOT DEFINED EXPECT OR EXPECT STREQUAL "")
  message(FATAL_ERROR "usage: cmake -DEXPECT=<regex> -P expect-rejection.cmake -- <checker> [argument...]")
endif()

# One variable for both streams: the checker's lines in the order it wrote them.
execute_process(COMMAND ${_checker} OUTPUT_VARIABLE _output ERROR_VARIABLE _output RESULT_VARIABLE _status)
message("${_output}")
string(REGEX MATCH "${EXPECT}" _verdict "${_output}")
if(NOT _status MATCHES "^[0-9]+$")
  message(FATAL_ERROR "expect-rejection: the checker did not end by itself (${_status})")
elseif(_status EQUAL 0)
  message(FATAL_ERROR "expect-rejection: the checker passed the fixture (exit status 0)")
elseif(NOT _verdict)
  message(FATAL_ERROR "expect-rejection: the checker failed (exit status ${_status}) without the expected verdict: ${EXPECT}")
endif()
message("expect-rejection: the checker rejected the fixture (exit status ${_status}) with the expected verdict")
