#!/usr/bin/env bash
# Builds this source tree once more as another release and lays out its bundle, for the update scenario:
#
#   build_release.sh SOURCE_DIR BUILD_DIR BUNDLE_DIR -DHALVEX_VERSION=1.5.0 [-DNAME=VALUE ...]
#
# BUILD_DIR should sit beside the test build (build/test-1.5.0 next to build/test): with a compiler cache
# whose base directory holds both, every file that does not depend on the version is then a cache hit.
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: build_release.sh SOURCE_DIR BUILD_DIR BUNDLE_DIR [-DNAME=VALUE ...]" >&2; exit 2; }
source_dir="$1" build_dir="$2" bundle_dir="$3"
shift 3

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DHALVEX_TESTS=OFF "$@" >/dev/null
cmake --build "$build_dir" --target halvex halvex_icons
rm -rf "$bundle_dir"
cmake --install "$build_dir" --prefix "$bundle_dir" --component bundle --strip >/dev/null
echo "release bundle laid out in $bundle_dir"
