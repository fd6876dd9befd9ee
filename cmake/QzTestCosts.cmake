# The tests' costs: ctest starts the costliest first (COST), which a cold run, with no times of
# its own from an earlier run, takes from tests/test_costs.txt (cmake/qz_test_costs.py writes it
# from a CI run's log), this build's column (the normal build's or the sanitizers'), else the
# other's. Included at configure time and by ctest itself (QzTestSuites.cmake).

# QZ_TEST_COST_<name> for every test of the file, once a scope.
macro(qz_read_test_costs file sanitized)
  if(NOT QZ_TEST_COSTS_READ)
    set(QZ_TEST_COSTS_READ ON)
    file(STRINGS "${file}" _qz_cost_lines REGEX "^[^#]")
    foreach(_qz_cost_line IN LISTS _qz_cost_lines)
      string(REPLACE "\t" ";" _qz_cost_line "${_qz_cost_line}")
      list(GET _qz_cost_line 0 _qz_cost_name)
      list(GET _qz_cost_line 1 _qz_cost_other)
      list(GET _qz_cost_line 2 _qz_cost)
      if(NOT ${sanitized})
        set(_qz_swap "${_qz_cost}")
        set(_qz_cost "${_qz_cost_other}")
        set(_qz_cost_other "${_qz_swap}")
      endif()
      if(_qz_cost STREQUAL "-")
        set(_qz_cost "${_qz_cost_other}")
      endif()
      if(NOT _qz_cost STREQUAL "-")
        set("QZ_TEST_COST_${_qz_cost_name}" "${_qz_cost}")
      endif()
    endforeach()
  endif()
endmacro()

# COST on each test of the current folder that the file times.
function(qz_set_test_costs)
  set(file ${PROJECT_SOURCE_DIR}/tests/test_costs.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  qz_read_test_costs(${file} ${QZ_SANITIZE})
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    if(DEFINED "QZ_TEST_COST_${test}")
      set_tests_properties(${test} PROPERTIES COST "${QZ_TEST_COST_${test}}")
    endif()
  endforeach()
endfunction()
