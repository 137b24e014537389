# cmake -DSTUB=<stub-checker.cmake> -DSCRIPT=<expect-rejection.cmake> -P selftest.cmake
# The fixtures' wrapper against a checker stand-in: it passes only a checker
# that fails with the verdict asked for.
set(_verdict "stub: fixture.cpp: 3 violations")
set(_expect "stub: [^\n]*fixture\\.cpp: 3 violations")
set(_failures 0)
# status: the stand-in's exit status; words: what it prints; passes: whether
# the wrapper is to pass it.
foreach(_case "1|${_verdict}|ON" "0|${_verdict}|OFF" "1|stub: cannot read fixture.cpp|OFF" "0|stub: all clean|OFF")
  string(REPLACE "|" ";" _case "${_case}")
  list(GET _case 0 _status)
  list(GET _case 1 _words)
  list(GET _case 2 _passes)
  execute_process(COMMAND ${CMAKE_COMMAND} "-DEXPECT=${_expect}" -P ${SCRIPT} --
                          ${CMAKE_COMMAND} "-DWORDS=${_words}" -DSTATUS=${_status} -P ${STUB}
    OUTPUT_VARIABLE _output ERROR_VARIABLE _output RESULT_VARIABLE _result)
  if(_passes AND NOT _result EQUAL 0)
    message("FAIL: a checker failing (${_status}) with \"${_words}\" was not passed:\n${_output}")
    math(EXPR _failures "${_failures} + 1")
  elseif(NOT _passes AND _result EQUAL 0)
    message("FAIL: a checker ending with ${_status} and \"${_words}\" was passed:\n${_output}")
    math(EXPR _failures "${_failures} + 1")
  else()
    message("ok: a checker ending with ${_status} and \"${_words}\": wrapper exit ${_result}")
  endif()
endforeach()
if(_failures GREATER 0)
  message(FATAL_ERROR "expect-rejection: ${_failures} case(s) judged wrongly")
endif()
