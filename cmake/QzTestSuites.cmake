# Included by CTest (a test folder's TEST_INCLUDE_FILES) with QZ_SUITES_PROGRAM, QZ_SUITES_FILE,
# QZ_SUITES_PER_TEST, QZ_SUITES_ENVIRONMENT, QZ_SUITES_COSTS and QZ_SUITES_SANITIZED set: one test
# per QZ_SUITES_PER_TEST GoogleTest suites of the program, in the program's order, named by its
# suites joined with "+" (so that `ctest -R Suite` finds a suite's test), listed from the built
# program whenever it is newer than the list, each with its cost from the costs file.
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
      "set_tests_properties([=[${name}]=] PROPERTIES ENVIRONMENT [=[${QZ_SUITES_ENVIRONMENT}]=])\n"
      "list(APPEND QZ_SUITES_NAMES [=[${name}]=])\n")
    math(EXPR first "${first} + ${QZ_SUITES_PER_TEST}")
  endwhile()
  file(WRITE "${QZ_SUITES_FILE}" "${content}")
endif()
set(QZ_SUITES_NAMES "")
include("${QZ_SUITES_FILE}")
include("${CMAKE_CURRENT_LIST_DIR}/QzTestCosts.cmake")
qz_read_test_costs("${QZ_SUITES_COSTS}" ${QZ_SUITES_SANITIZED})
foreach(name IN LISTS QZ_SUITES_NAMES)
  if(DEFINED "QZ_TEST_COST_${name}")
    set_tests_properties("${name}" PROPERTIES COST "${QZ_TEST_COST_${name}}")
  endif()
endforeach()
