#!/bin/sh
# Compiler launcher: every compilation through ccache, which caches compilations that use a
# precompiled header only with this sloppiness. A precompiled header holds the absolute paths
# of the folder it was made in and breaks the compiler when used from another one, so its own
# entries are kept apart per build folder (the build folders of several checkouts share one
# cache, their paths made relative by CCACHE_BASEDIR).
for argument; do
  case "$argument" in
    *.gch) unset CCACHE_NOHASHDIR; CCACHE_HASHDIR=1; export CCACHE_HASHDIR ;;
  esac
done
CCACHE_SLOPPINESS=pch_defines,time_macros
export CCACHE_SLOPPINESS
exec "$QZ_CCACHE" "$@"
