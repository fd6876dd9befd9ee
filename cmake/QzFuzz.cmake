# Fuzz targets: each fuzz/<name>.cpp defines LLVMFuzzerTestOneInput. Built with clang in the
# sanitizer build, a target is a libFuzzer program that CTest runs from its seed corpus
# fuzz/corpus/<name>/ (with the dictionary fuzz/<name>.dict when there is one) for a fixed
# number of inputs drawn from a fixed seed, so that a CI run fails or passes the same way
# every time; `./build.sh fuzz` fuzzes at random for longer. Otherwise a small driver
# replays the corpus files, in a build with the unit tests (one without them leaves the corpora
# to the sanitizer build, whose runs start from them).
file(GLOB fuzz_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/fuzz/*.cpp")
set(QZ_FUZZ_RUNS 4000 CACHE STRING "How many inputs CTest's run of each libFuzzer target tries")
# Targets whose inputs cost more try fewer, so that each takes a few seconds of processor time
# under the sanitizers (about 8 at most).
set(QZ_FUZZ_RUNS_bags 3000)
set(QZ_FUZZ_RUNS_lexer 1000)
set(QZ_FUZZ_RUNS_xliff 1500)
set(QZ_FUZZ_RUNS_method_compile 1500)
# A spreadsheet document may grow its column, row and pane arrays to a million entries.
set(QZ_FUZZ_RUNS_plexon_document 150)
set(QZ_FUZZ_RUNS_walk_vs_compiled 400)
# RSA operations on each input.
set(QZ_FUZZ_RUNS_encrypted_blob 1000)
# These two write each input to a file and read it back through the file system.
set(QZ_FUZZ_RUNS_data_path_map 800)
set(QZ_FUZZ_RUNS_shortcut_file 1500)
set(QZ_FUZZ_RUNS_variable_document 800)
set(QZ_FUZZ_RUNS_archive_read 800)
# Each input may write the resource stores of both sides.
set(QZ_FUZZ_RUNS_resource_requests 800)
# Each input writes a resource list and imports it into a store.
set(QZ_FUZZ_RUNS_import_resources 800)
set(QZ_FUZZ_RUNS_folder_archive 800)
set(QZ_FUZZ_RUNS_folder_requests 800)
# A scratch database is made for each input.
set(QZ_FUZZ_RUNS_journal_integrate 300)
# A remote monitor mirrors a snapshot before most inputs.
set(QZ_FUZZ_RUNS_monitor_update 1500)
# Each input goes through a socket pair.
set(QZ_FUZZ_RUNS_oldtransport_frames 1500)
set(QZ_FUZZ_SEED 1 CACHE STRING "The seed of CTest's libFuzzer runs")
set(QZ_FUZZ_SECONDS 30 CACHE STRING "The most time CTest's run of a libFuzzer target may take")
if(NOT QZ_LIBFUZZER AND NOT QZ_UNIT_TESTS)
  set(fuzz_sources "")
endif()
foreach(src ${fuzz_sources})
  get_filename_component(stem ${src} NAME_WE)
  set(corpus "${PROJECT_SOURCE_DIR}/fuzz/corpus/${stem}")
  if(QZ_LIBFUZZER)
    set(runs ${QZ_FUZZ_RUNS})
    if(DEFINED QZ_FUZZ_RUNS_${stem})
      set(runs ${QZ_FUZZ_RUNS_${stem}})
    endif()
    add_executable(fuzz_${stem} ${src})
    target_compile_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${stem} PRIVATE qzrt)
    # Runs on a scratch copy of the corpus so new inputs never land in the source tree.
    set(test fuzz_${stem})
    add_test(NAME fuzz_${stem}
      COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:fuzz_${stem}> -DCORPUS=${corpus}
        -DWORK=${CMAKE_CURRENT_BINARY_DIR}/fuzz-work/${stem} -DSECONDS=${QZ_FUZZ_SECONDS}
        -DRUNS=${runs} -DSEED=${QZ_FUZZ_SEED}
        -DDICT=${PROJECT_SOURCE_DIR}/fuzz/${stem}.dict
        -P ${PROJECT_SOURCE_DIR}/cmake/QzRunFuzzer.cmake)
  else()
    add_executable(fuzz_${stem} ${src} ${PROJECT_SOURCE_DIR}/cmake/QzFuzzReplay.cpp)
    target_link_libraries(fuzz_${stem} PRIVATE qzrt)
    add_test(NAME fuzz_${stem}_replay COMMAND fuzz_${stem} ${corpus})
    set(test fuzz_${stem}_replay)
  endif()
  # The program's resources (the byte-swap templates) as the source tree holds them.
  target_compile_definitions(fuzz_${stem} PRIVATE QZ_SOURCE_SHARE_DIR="${PROJECT_SOURCE_DIR}/share")
  # The caches a run writes (fonts) stay in the build folder, out of the user's home.
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "XDG_CACHE_HOME=${CMAKE_CURRENT_BINARY_DIR}/fuzz-work/cache")
endforeach()
