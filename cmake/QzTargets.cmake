# One object library per source area; every .cpp below the area's folder belongs to it,
# so adding a source file (or a folder inside an area) needs no edit here.
set(QZ_OBJECT_LIBRARIES "" CACHE INTERNAL "")
set(QZ_PCH_OWNER "" CACHE INTERNAL "")
set(QZ_PCH_OWNER_COVERED "" CACHE INTERNAL "")
# The fuzz targets drive the platform's readers and codecs, the runtime, the language, the
# database's records, the forms' descriptions, lists and menus, the resources and the print
# records and settings and the import/export engine: coverage there guides them. The areas none of them reaches compile without the coverage counters and
# comparison hooks, which their code (and the tests that run it) then does not pay for.
set(QZ_FUZZ_UNREACHED_AREAS qz_app qz_design qz_platform_link qz_platform_panes
  qz_platform_scribe qz_platform_win qz_platform_wire qz_spellcheck qz_web qz_xml)

# Build cost. Precompiled headers take the standard and third-party headers off every
# compilation; they are on by default since they cost nothing per edit. A unity build
# compiles each target as a few large sources: much cheaper cold (a new machine's first
# build, CI's), but an edit then recompiles a whole batch and one cache entry covers many
# files, so a developer editing the code may turn it off (QZ_UNITY=0 with build.sh).
option(QZ_PCH "Precompile the standard and test framework headers" ON)
option(QZ_UNITY "Compile each target as batches of its sources" ON)
# The library's own areas may go the other way than the rest: the sanitizer build compiles them
# one by one when the normal build batches them (and the reverse), so that a source leaning on
# another's includes or file-local names, or on an inline function another source defines,
# fails one of the two builds whichever way a developer builds.
if(NOT DEFINED QZ_LIBRARY_UNITY)
  set(QZ_LIBRARY_UNITY ${QZ_UNITY})
endif()
set(QZ_UNITY_BATCH_SIZE 12 CACHE STRING "Sources per unity batch")
set(CMAKE_UNITY_BUILD ${QZ_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${QZ_UNITY_BATCH_SIZE})
if((QZ_UNITY OR QZ_LIBRARY_UNITY) AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # A source included in a batch looks like a header to gcc, which then warns about every
  # class with a member of a file-local type.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()
if((QZ_UNITY OR QZ_LIBRARY_UNITY) AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # clang reports a private field as unused only when one translation unit defines every
  # member of its class, which a batch does where the single sources did not.
  add_compile_options(-Wno-unused-private-field)
endif()

# The tests' own code is most of what a cold build compiles; it is compiled without
# optimisation (about two fifths cheaper than -O1 with gcc, half as cheap again as clang's
# instrumented -O1 under the sanitizers), and without debug information (an eighth cheaper
# again: a failure names its file and line by itself, a backtrace names the test's functions
# and the library's lines), while the code it tests keeps the build's flags.
# Empty leaves the build type's flags.
set(QZ_TEST_OPTIMIZATION "-O0;-g0" CACHE STRING "Optimisation and debug information of the test programs' own code")
set(QZ_PCH_HEADERS
  <algorithm> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
  <functional> <limits> <map> <memory> <mutex> <new> <string> <string_view> <unordered_map>
  <utility> <vector>)

# Sources of one target that could clash in a batch (file-local names, types or macros of
# the same name; a local name that another's header declares; two headers' helpers of one
# name) go to different batches; qz_unity_groups.py finds them from the code's layout when
# the build is configured. A build configured before such a clash was written may need
# configuring again; CI always configures afresh.
if(QZ_UNITY OR QZ_LIBRARY_UNITY)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
endif()
function(qz_unity_batches target sources batched)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${batched})
  if(NOT batched)
    return()
  endif()
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/qz_unity_groups.py
      ${QZ_UNITY_BATCH_SIZE} ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests -- ${sources}
    OUTPUT_VARIABLE batches OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" batches "${batches}")
  foreach(line ${batches})
    string(REPLACE "\t" ";" line "${line}")
    list(GET line 0 batch)
    list(GET line 1 source)
    set_source_files_properties(${source} PROPERTIES UNITY_GROUP "${target}_${batch}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
endfunction()

function(qz_add_area name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  # An area's extension/ folder is a module loaded by other programs, and its module/ folder one
  # the runtime library loads when first needed; each is built on its own.
  list(FILTER sources EXCLUDE REGEX "/(extension|module)/[^/]*$")
  if(NOT sources)
    return()
  endif()
  add_library(${name} OBJECT ${sources})
  target_link_libraries(${name} PUBLIC qz_deps)
  set(owner QZ_PCH_OWNER)
  if(QZ_LIBFUZZER AND NOT name IN_LIST QZ_FUZZ_UNREACHED_AREAS)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    set(owner QZ_PCH_OWNER_COVERED)
  endif()
  if(QZ_PCH)
    # The areas that compile with the same options share the first one's header.
    if(${owner})
      target_precompile_headers(${name} REUSE_FROM ${${owner}})
    else()
      target_precompile_headers(${name} PRIVATE ${QZ_PCH_HEADERS})
      set(${owner} ${name} CACHE INTERNAL "")
    endif()
  endif()
  qz_unity_batches(${name} "${sources}" ${QZ_LIBRARY_UNITY})
  set(QZ_OBJECT_LIBRARIES ${QZ_OBJECT_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

# Under the sanitizers the longest generated tables of cases run a share of them (one case in
# so many; tests/support/SanitizerShare.h and the scripts given QZ_SANITIZER_SHARE).
if(QZ_SANITIZE)
  set(QZ_SANITIZER_SHARE 4)
else()
  set(QZ_SANITIZER_SHARE 1)
endif()

# What every test program compiles with. The programs share one precompiled header, made by a
# program of its own that has only this (each test program adds definitions of its own, which
# the header does not read).
function(qz_test_program_options name)
  target_link_libraries(${name} PRIVATE qzrt GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    QZ_COLLATION_EXTENSION="$<TARGET_FILE:qzcollation>"
    QZ_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    QZ_SOURCE_SHARE_DIR="${PROJECT_SOURCE_DIR}/share"
    QZ_SANITIZER_SHARE=${QZ_SANITIZER_SHARE})
  if(QZ_TEST_OPTIMIZATION)
    target_compile_options(${name} PRIVATE ${QZ_TEST_OPTIMIZATION})
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # gcc 12 at -O2 reports copies of std::string literals in test tables, and paths built
    # from the fixture folder, as out of bounds or overflowing (false positives inside
    # libstdc++ that come and go with the checkout's path), which warnings as errors would
    # make fatal. The same goes for over-reads of char16_t literals, which appear or not with
    # how the unity batches fall.
    # With less optimisation it also reports the arrays behind initializer lists of member initializers as maybe
    # uninitialized (clang's flow-based checks of the sanitizer build still look at the tests).
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
    if(QZ_TEST_OPTIMIZATION)
      target_compile_options(${name} PRIVATE -Wno-maybe-uninitialized)
    endif()
    # Without optimisation it also takes a class's own operator delete (which hands the block to
    # the global one, as VJSONObject's and VValueBag's do) for a mismatch with the global new.
    target_compile_options(${name} PRIVATE -Wno-mismatched-new-delete)
  endif()
  if(NOT QZ_PCH)
    return()
  endif()
  if(NOT TARGET qz_tests_pch)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/qz_tests_pch.cpp CONTENT "// The test programs' precompiled header.\n")
    add_executable(qz_tests_pch ${CMAKE_BINARY_DIR}/qz_tests_pch.cpp)
    qz_test_program_options(qz_tests_pch)
    target_precompile_headers(qz_tests_pch PRIVATE ${QZ_PCH_HEADERS} <fstream> <gtest/gtest.h>)
  endif()
  if(NOT name STREQUAL "qz_tests_pch")
    target_precompile_headers(${name} REUSE_FROM qz_tests_pch)
  endif()
endfunction()

# One GoogleTest executable per top-level test folder, one CTest test per few suites of it:
# a test's cases run in one process, which saves a start of the program (a sixth of a second
# of processor time under the sanitizers) for every case but the first (QzTestSuites.cmake).
set(QZ_SUITES_PER_TEST 6 CACHE STRING "How many GoogleTest suites one CTest test runs")
function(qz_add_test_folder name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  # The sqlite3 shell of the tests loads the engine's collations.
  add_dependencies(${name} qzcollation)
  qz_test_program_options(${name})
  qz_unity_batches(${name} "${sources}" ${QZ_UNITY})
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(QZ_SUITES_PROGRAM [=[$<TARGET_FILE:${name}>]=])
set(QZ_SUITES_FILE [=[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_${QZ_SUITES_PER_TEST}.cmake]=])
set(QZ_SUITES_PER_TEST ${QZ_SUITES_PER_TEST})
set(QZ_SUITES_ENVIRONMENT [=[QZ_SHARE_DIR=${PROJECT_SOURCE_DIR}/share]=])
set(QZ_SUITES_COSTS [=[${PROJECT_SOURCE_DIR}/tests/test_costs.txt]=])
set(QZ_SUITES_SANITIZED ${QZ_SANITIZE})
include([=[${PROJECT_SOURCE_DIR}/cmake/QzTestSuites.cmake]=])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
