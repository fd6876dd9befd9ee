# One object library per source area; every .cpp below the area's folder belongs to it,
# so adding a source file needs no edit here.
set(QZ_OBJECT_LIBRARIES "" CACHE INTERNAL "")

function(qz_add_area name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  if(NOT sources)
    return()
  endif()
  add_library(${name} OBJECT ${sources})
  target_link_libraries(${name} PUBLIC qz_deps)
  set(QZ_OBJECT_LIBRARIES ${QZ_OBJECT_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

# One GoogleTest executable per top-level test folder, its cases registered with CTest.
function(qz_add_test_folder name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE qzrt GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    QZ_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    QZ_SOURCE_SHARE_DIR="${PROJECT_SOURCE_DIR}/share")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QZ_SHARE_DIR=${PROJECT_SOURCE_DIR}/share")
endfunction()
