# Every header of src/ compiles on its own: a generated translation unit per header, which
# includes nothing before it, compiled with the ordinary flags (warnings as errors in CI) but
# without the precompiled header or the unity batches, which would hide a missing include.
# A header that another header includes first is compiled first, alone, by that header's unit,
# and gets none of its own (qz_header_roots.py); a build configured before such an include was
# edited may need configuring again, and CI always configures afresh.
# Built with the normal build (not the sanitizer one, which compiles the same code again).
function(qz_add_header_checks)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  # Adding or removing a header configures again.
  file(GLOB_RECURSE all_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.h)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/qz_header_roots.py
      ${PROJECT_SOURCE_DIR}/src
    OUTPUT_VARIABLE headers OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" headers "${headers}")
  set(sources "")
  foreach(header ${headers})
    set(source ${CMAKE_BINARY_DIR}/header_checks/${header}.cpp)
    # Written only when its text changes: a configure does not rebuild every check.
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n" @ONLY)
    list(APPEND sources ${source})
  endforeach()
  add_library(qz_header_checks OBJECT ${sources})
  target_link_libraries(qz_header_checks PRIVATE qz_deps)
  set_target_properties(qz_header_checks PROPERTIES UNITY_BUILD OFF)
endfunction()
