# cmake -DCHECKER=<script> -DROOT=<source tree> [-DEXPECT=<regex>] -P run_check.cmake
#
# Runs the stick-writer check and passes only on its verdict and its exit
# status together. Without EXPECT the check must end with 0 and say that no
# file writes outside the road; with EXPECT it must end with a failure and
# name exactly one writer, matching EXPECT after "stick writer: ". A check
# that fails with the clean verdict, or passes with a writer named, fails.
cmake_minimum_required(VERSION 3.25)

# The reason on one line of its own (a fatal error's text is wrapped).
function(refuse reason)
  message("stickwriters entry: refused: ${reason}")
  message(FATAL_ERROR "stickwriters entry refused")
endfunction()

if(NOT CHECKER OR NOT EXISTS "${CHECKER}")
  refuse("no checker (${CHECKER})")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" "-DROOT=${ROOT}" -P "${CHECKER}"
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
set(text "${out}${err}")
message("${text}")

string(REGEX MATCHALL "stick writer: [^\n]*" writers "${text}")
list(LENGTH writers named)
if(NOT DEFINED EXPECT)
  if(NOT text MATCHES "stickwriters: [0-9]+ files reach a stick path, [0-9]+ of them the road; none writes outside it")
    refuse("the checker gave no clean verdict (exit status ${result})")
  endif()
  if(NOT result EQUAL 0)
    refuse("the checker exited with ${result} although its verdict says clean")
  endif()
  if(named GREATER 0)
    refuse("the checker passed with ${named} writer(s) named")
  endif()
else()
  if(result EQUAL 0)
    refuse("the checker passed where it must name a writer")
  endif()
  if(NOT named EQUAL 1 OR NOT text MATCHES "stick writer: ${EXPECT}\n"
     OR NOT text MATCHES "stickwriters: 1 writer\\(s\\) of a stick path outside the road")
    refuse("the checker failed (exit status ${result}) without naming exactly the one writer expected")
  endif()
endif()
message("stickwriters entry: passed (exit status ${result}, verdict as expected)")
