# cmake -DWORDS=<text> -DSTATUS=<0|1> -P stub-checker.cmake
# A checker that prints WORDS and then passes (STATUS 0) or fails (STATUS 1).
message("${WORDS}")
if(STATUS)
  message(FATAL_ERROR "stub checker: failed")
endif()
