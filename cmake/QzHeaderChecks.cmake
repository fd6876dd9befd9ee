# Every header of src/ compiles on its own: one generated translation unit per header, which
# includes nothing before it, compiled with the ordinary flags (warnings as errors in CI) but
# without the precompiled header or the unity batches, which would hide a missing include.
# Built with the normal build (not the sanitizer one, which compiles the same code again).
function(qz_add_header_checks)
  file(GLOB_RECURSE headers RELATIVE ${PROJECT_SOURCE_DIR}/src CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.h)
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
