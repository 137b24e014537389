# The checks of the checkers (format, layering, thread storage): a fixture
# the checker must reject passes only when the checker fails, and fails with
# the fixture's own verdict (expect-rejection.cmake).
set(VELTRIN_EXPECT_REJECTION ${CMAKE_CURRENT_LIST_DIR}/expect-rejection.cmake)

# veltrin_rejected_fixture(NAME name EXPECT regex COMMAND checker [argument...])
function(veltrin_rejected_fixture)
  cmake_parse_arguments(F "" "NAME;EXPECT" "COMMAND" ${ARGN})
  add_test(NAME ${F_NAME} COMMAND ${CMAKE_COMMAND} "-DEXPECT=${F_EXPECT}" -P ${VELTRIN_EXPECT_REJECTION} -- ${F_COMMAND})
endfunction()

# The wrapper itself, against a stand-in checker: passed when the stand-in
# fails with the verdict; failed when it prints the verdict and passes, or
# fails with other words.
add_test(NAME tst_checker_fixtures
  COMMAND ${CMAKE_COMMAND} -DSTUB=${CMAKE_CURRENT_LIST_DIR}/stub-checker.cmake -DSCRIPT=${VELTRIN_EXPECT_REJECTION}
          -P ${CMAKE_CURRENT_LIST_DIR}/selftest.cmake)
