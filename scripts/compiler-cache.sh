# Sourced by the build scripts: compiles through ccache when it is installed. The update scenario builds this
# source a second time, as release 1.5.0, in build/test-1.5.0; with a base directory that holds both trees,
# that build's files that do not depend on the version are cache hits.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
  export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
  # The cache lives with the builds, not in the invoking user's home, which the tests leave as they found it.
  export CCACHE_DIR="${CCACHE_DIR:-$PWD/build/ccache}"
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"  # halvex_ipc has a precompiled header
fi
