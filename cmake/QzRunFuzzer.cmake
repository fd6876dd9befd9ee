# cmake -DFUZZER=... -DCORPUS=... -DWORK=... -DSECONDS=... [-DRUNS=...] [-DSEED=...] [-DDICT=...]
#   -P QzRunFuzzer.cmake
# Fuzzes from a scratch copy of the seed corpus in WORK, so new inputs never land in the
# source tree; a crash leaves its reproducer in WORK. With RUNS and a fixed SEED (CTest's
# runs) the same inputs are tried every time, SECONDS only guarding against a slow machine;
# SEED 0 and RUNS -1 (./build.sh fuzz) fuzz randomly for SECONDS.
if(NOT DEFINED RUNS)
  set(RUNS -1)
endif()
if(NOT DEFINED SEED)
  set(SEED 0)
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus")
if(EXISTS "${CORPUS}")
  file(GLOB seeds "${CORPUS}/*")
  if(seeds)
    file(COPY ${seeds} DESTINATION "${WORK}/corpus")
  endif()
endif()
# With a fixed seed the corpus is never re-read on a timer: each run tries the same inputs.
set(reload "")
if(NOT SEED EQUAL 0)
  set(reload "-reload=0")
endif()
set(dict "")
if(DICT AND EXISTS "${DICT}")
  set(dict "-dict=${DICT}")
endif()
execute_process(
  COMMAND "${FUZZER}" -seed=${SEED} -runs=${RUNS} -max_total_time=${SECONDS} -rss_limit_mb=2048
    -timeout=10 -print_final_stats=1 ${reload} ${dict} -artifact_prefix=${WORK}/ "${WORK}/corpus"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fuzzer failed (${rc}); reproducer in ${WORK}")
endif()
