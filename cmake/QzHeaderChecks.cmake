# Every header of src/ compiles on its own: a generated translation unit per header, which
# includes nothing before it, compiled with the ordinary flags (warnings as errors in CI) but
# without the library's precompiled header or the unity batches, which would hide a missing
# include. A header that another header includes first is compiled first, alone, by that
# header's unit, and gets none of its own (qz_header_roots.py); a build configured before such an
# include was edited may need configuring again, and CI always configures afresh.
# The few standard headers below are most of a check's cost. A header that includes them all
# anyway (itself or through its project headers, outside any conditional) is checked with them
# precompiled, which hides nothing; the others are checked from nothing.
# Built with the normal build (not the sanitizer one, which compiles the same code again).
set(QZ_HEADER_CHECK_PRELOAD <cstddef> <cstdint> <string> <string_view> <vector> <atomic>)

function(qz_add_header_checks)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  # Adding or removing a header configures again.
  file(GLOB_RECURSE all_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.h)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/qz_header_roots.py
      ${PROJECT_SOURCE_DIR}/src --preload ${QZ_HEADER_CHECK_PRELOAD}
    OUTPUT_VARIABLE lines OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" lines "${lines}")
  set(plain "")
  set(preloaded "")
  foreach(line ${lines})
    string(REPLACE " " ";" line "${line}")
    list(GET line 0 reaches)
    list(GET line 1 header)
    set(source ${CMAKE_BINARY_DIR}/header_checks/${header}.cpp)
    # Written only when its text changes: a configure does not rebuild every check.
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n" @ONLY)
    if(reaches AND QZ_PCH)
      list(APPEND preloaded ${source})
    else()
      list(APPEND plain ${source})
    endif()
  endforeach()
  add_library(qz_header_checks OBJECT ${plain})
  target_link_libraries(qz_header_checks PRIVATE qz_deps)
  set_target_properties(qz_header_checks PROPERTIES UNITY_BUILD OFF)
  if(preloaded)
    add_library(qz_header_checks_preloaded OBJECT ${preloaded})
    target_link_libraries(qz_header_checks_preloaded PRIVATE qz_deps)
    set_target_properties(qz_header_checks_preloaded PROPERTIES UNITY_BUILD OFF)
    target_precompile_headers(qz_header_checks_preloaded PRIVATE ${QZ_HEADER_CHECK_PRELOAD})
  endif()
endfunction()
