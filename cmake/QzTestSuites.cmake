# Included by CTest (a test folder's TEST_INCLUDE_FILES) with QZ_SUITES_PROGRAM, QZ_SUITES_FILE,
# QZ_SUITES_PER_TEST and QZ_SUITES_ENVIRONMENT set: one test per QZ_SUITES_PER_TEST GoogleTest
# suites of the program, in the program's order, named by its suites joined with "+" (so that
# `ctest -R Suite` finds a suite's test), listed from the built program whenever it is newer
# than the list.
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
  set(suites "")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # A suite's line is "Suite." (typed suites add "  # TypeParam = ..."); its cases are indented.
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
      list(APPEND suites "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(content "")
  list(LENGTH suites count)
  set(first 0)
  while(first LESS count)
    list(SUBLIST suites ${first} ${QZ_SUITES_PER_TEST} group)
    list(JOIN group "+" name)
    list(TRANSFORM group APPEND ".*")
    list(JOIN group ":" filter)
    string(APPEND content "add_test([=[${name}]=] [=[${QZ_SUITES_PROGRAM}]=] [=[--gtest_filter=${filter}]=])\n"
      "set_tests_properties([=[${name}]=] PROPERTIES ENVIRONMENT [=[${QZ_SUITES_ENVIRONMENT}]=])\n")
    math(EXPR first "${first} + ${QZ_SUITES_PER_TEST}")
  endwhile()
  file(WRITE "${QZ_SUITES_FILE}" "${content}")
endif()
include("${QZ_SUITES_FILE}")
