#!/usr/bin/env bash
# Builds this source tree once more as another release, lays out its bundle and makes its Debian package
# (BUILD_DIR/deb/halvex_<version>_<arch>.deb), for the update scenarios:
#
#   build_release.sh SOURCE_DIR BUILD_DIR BUNDLE_DIR -DHALVEX_VERSION=1.5.0 [-DNAME=VALUE ...]
#
# BUILD_DIR should sit beside the test build (build/test-1.5.0 next to build/test): with a compiler cache
# whose base directory holds both, every file that does not depend on the version is then a cache hit.
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: build_release.sh SOURCE_DIR BUILD_DIR BUNDLE_DIR [-DNAME=VALUE ...]" >&2; exit 2; }
source_dir="$1" build_dir="$2" bundle_dir="$3"
shift 3

# CPack builds only what the package holds, not every target (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY).
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DHALVEX_TESTS=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "$@" >/dev/null
cmake --build "$build_dir" --target halvex halvex_icons halvex_package_docs
rm -rf "$bundle_dir"
cmake --install "$build_dir" --prefix "$bundle_dir" --component bundle --strip >/dev/null
echo "release bundle laid out in $bundle_dir"
rm -rf "$build_dir/deb"
(cd "$build_dir" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$build_dir/deb" >"$build_dir/cpack.log" 2>&1) ||
  { cat "$build_dir/cpack.log" >&2; exit 1; }
rm -rf "$build_dir/deb/_CPack_Packages"
echo "release package made in $build_dir/deb"
