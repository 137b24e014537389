# cmake -DREADELF=<readelf> -DBINARY=<executable> -DLIMIT=<bytes> -P check-thread-storage.cmake
# Fails when the executable's static thread storage (its TLS segment) is
# larger than LIMIT bytes; a program without one passes.
execute_process(COMMAND ${READELF} -lW ${BINARY} OUTPUT_VARIABLE _headers RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${READELF} could not read ${BINARY}")
endif()
string(REGEX MATCH "\n *TLS +0x[0-9a-f]+ +0x[0-9a-f]+ +0x[0-9a-f]+ +0x[0-9a-f]+ +(0x[0-9a-f]+)" _tls "${_headers}")
if(NOT _tls)
  message(STATUS "${BINARY}: no thread storage")
  return()
endif()
math(EXPR _size "${CMAKE_MATCH_1}")
if(_size GREATER LIMIT)
  # The verdict on one line of its own (a fatal error's text is wrapped).
  message("thread storage: ${BINARY}: ${_size} bytes of static thread storage in every thread (at most ${LIMIT}); "
          "keep large per-thread buffers on the heap")
  message(FATAL_ERROR "thread storage over the limit")
endif()
message(STATUS "${BINARY}: ${_size} bytes of static thread storage")
