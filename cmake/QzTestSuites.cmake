# Included by CTest (a test folder's TEST_INCLUDE_FILES) with QZ_SUITES_PROGRAM, QZ_SUITES_FILE
# and QZ_SUITES_ENVIRONMENT set: one test per GoogleTest suite of the program, listed from the
# built program whenever it is newer than the list.
if(NOT EXISTS "${QZ_SUITES_PROGRAM}")
  add_test("${QZ_SUITES_PROGRAM}_NOT_BUILT" "${QZ_SUITES_PROGRAM}_NOT_BUILT")
  return()
endif()
if(NOT EXISTS "${QZ_SUITES_FILE}" OR "${QZ_SUITES_PROGRAM}" IS_NEWER_THAN "${QZ_SUITES_FILE}")
  execute_process(COMMAND "${QZ_SUITES_PROGRAM}" --gtest_list_tests
    OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 60)
  if(NOT rc EQUAL 0)
    add_test("${QZ_SUITES_PROGRAM}_CANNOT_LIST" "${QZ_SUITES_PROGRAM}" --gtest_list_tests)
    return()
  endif()
  set(content "")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # A suite's line is "Suite." (typed suites add "  # TypeParam = ..."); its cases are indented.
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
      set(suite "${CMAKE_MATCH_1}")
      string(APPEND content "add_test([=[${suite}]=] [=[${QZ_SUITES_PROGRAM}]=] [=[--gtest_filter=${suite}.*]=])\n"
        "set_tests_properties([=[${suite}]=] PROPERTIES ENVIRONMENT [=[${QZ_SUITES_ENVIRONMENT}]=])\n")
    endif()
  endforeach()
  file(WRITE "${QZ_SUITES_FILE}" "${content}")
endif()
include("${QZ_SUITES_FILE}")
