#!/usr/bin/env bash
# The bundle `cmake --install` lays out, the release archive made from it, and the Debian package.
#   packaging_test.sh BUILD_DIR HALVEX_RELEASE VERSION
set -euo pipefail
build="$1"
release_tool="$2"
version="$3"
id="com.halvexre.desktop"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
  local what="$1"
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}
png_size() {  # the width and height in a PNG's header, as "WxH"
  local w h
  w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
  h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
  echo "${w}x${h}"
}

# The bundle.
cmake --install "$build" --prefix "$work/Halvex" >/dev/null
check "the executable" test -x "$work/Halvex/halvex"
check "the bundle marker beside it" test -f "$work/Halvex/.halvex-bundle"
check "the desktop file named after the identifier" test -f "$work/Halvex/$id.desktop"
check "the desktop file is valid" desktop-file-validate "$work/Halvex/$id.desktop"
check "the desktop file names the icon by identifier" grep -qx "Icon=$id" "$work/Halvex/$id.desktop"
for size in 32 48 128 256; do
  check "the ${size}-pixel icon" test "$(png_size "$work/Halvex/icons/${size}x${size}.png")" = "${size}x${size}"
done
check "the scalable icon is an SVG document" grep -q '^<svg xmlns="http://www.w3.org/2000/svg"' "$work/Halvex/icons/scalable.svg"
check "nothing beside the bundle's own files" \
  test "$(cd "$work/Halvex" && find . | LC_ALL=C sort | tr '\n' ' ')" = \
  ". ./.halvex-bundle ./$id.desktop ./halvex ./halvex-bundle-swap ./icons ./icons/128x128.png ./icons/256x256.png ./icons/32x32.png ./icons/48x48.png ./icons/scalable.svg "

# The release archive from it: one top-level folder.
"$release_tool" pack "$work/Halvex" --output "$work/Halvex-$version.tar.gz" >/dev/null
check "the archive holds one top-level folder" \
  test "$(tar -tzf "$work/Halvex-$version.tar.gz" | cut -d/ -f1 | sort -u)" = "Halvex"
check "the archive carries the marker and the executable" \
  test "$(tar -tzf "$work/Halvex-$version.tar.gz" | grep -cE '^Halvex/(\.halvex-bundle|halvex)$')" = 2

# The Debian package.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; exit 1; }
deb="$(ls "$work"/deb/*.deb)"
dpkg-deb -c "$deb" | awk '{ if ($7 == "->") print $1, $6, "->", $8; else print $1, $6 }' |
  sed 's/ \.\// \//' >"$work/contents"
listed() { grep -qxF -e "$1" "$work/contents"; }
check "the executable under /opt/Halvex" listed "-rwxr-xr-x /opt/Halvex/halvex"
check "the updater's swap helper beside it" listed "-rwxr-xr-x /opt/Halvex/halvex-bundle-swap"
check "the marker under /opt/Halvex" listed "-rw-r--r-- /opt/Halvex/.halvex-bundle"
check "the package marker under /opt/Halvex" listed "-rw-r--r-- /opt/Halvex/.halvex-package"
check "the package marker names the bundle's folder" \
  test "$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./opt/Halvex/.halvex-package)" = /opt/Halvex
check "the desktop file in the system place" listed "-rw-r--r-- /usr/share/applications/$id.desktop"
for size in 32 48 128 256; do
  check "the ${size}-pixel icon in hicolor" listed "-rw-r--r-- /usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
done
check "the polkit action of the updater's helper" listed "-rw-r--r-- /usr/share/polkit-1/actions/$id.update.policy"
dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/polkit-1/actions/$id.update.policy" >"$work/action.policy"
check "the action names the installed helper" \
  grep -qF '<annotate key="org.freedesktop.policykit.exec.path">/opt/Halvex/halvex-bundle-swap</annotate>' "$work/action.policy"
check "the action's prompt says what it is for" \
  grep -qF '<message>Authentication is required to update Halvex</message>' "$work/action.policy"
check "the scalable icon in hicolor" listed "-rw-r--r-- /usr/share/icons/hicolor/scalable/apps/$id.svg"
check "the AppStream metainfo in the system place" listed "-rw-r--r-- /usr/share/metainfo/$id.metainfo.xml"
dpkg-deb -x "$deb" "$work/root"
check "the metainfo is valid AppStream" appstreamcli validate --no-net "$work/root/usr/share/metainfo/$id.metainfo.xml"
check "the metainfo names this release" grep -q "<release version=\"$version\" date=\"[0-9-]*\"/>" \
  "$work/root/usr/share/metainfo/$id.metainfo.xml"
check "the metainfo's launchable is the packaged desktop file" \
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$work/root/usr/share/metainfo/$id.metainfo.xml"
check "/usr/bin/halvex links to the bundle's executable" listed "lrwxrwxrwx /usr/bin/halvex -> /opt/Halvex/halvex"
check "the package is named and versioned" test "$(dpkg-deb -f "$deb" Package Version | tr '\n' ' ')" = \
  "Package: halvex Version: $version "
check "the package depends on WebKitGTK" bash -c "dpkg-deb -f '$deb' Depends | grep -q libwebkit2gtk-4.1"
check "the package recommends what updates and spell checking need" \
  test "$(dpkg-deb -f "$deb" Recommends)" = "pkexec, polkitd, hunspell-en-us | hunspell-dictionary"
check "the short description does not start with the package's name" \
  bash -c "dpkg-deb -f '$deb' Description | head -1 | grep -qv '^halvex'"
check "an extended description" test "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 1
check "the machine-readable copyright" \
  grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  "$work/root/usr/share/doc/halvex/copyright"
check "the changelog names this version" \
  bash -c "gzip -dc '$work/root/usr/share/doc/halvex/changelog.gz' | head -1 | grep -qxF 'halvex ($version) stable; urgency=medium'"
check "the changelog is compressed without a name or time stamp" \
  test "$(od -An -tx1 -j4 -N4 "$work/root/usr/share/doc/halvex/changelog.gz" | tr -d ' ')" = 00000000
check "the manual page" listed "-rw-r--r-- /usr/share/man/man1/halvex.1.gz"

# How every executable in the package was built: the distribution's hardening. Control-flow protection is
# read from the code (the endbr64 landing pads), not from the ELF note: the note is set only when every
# object linked in has it, and Debian 12's C start-up files have none.
executables=()
while IFS= read -r -d '' file; do
  [ "$(head -c4 "$file" | od -An -tx1 | tr -d ' ')" = 7f454c46 ] && executables+=("$file")
done < <(find "$work/root" -type f -perm -u+x -print0)
check "the package holds the executable and the helper" test "${#executables[@]}" -eq 2
for file in "${executables[@]}"; do
  name="${file#"$work/root"}"
  check "$name is hardened (hardening-check)" hardening-check --nocfprotection --quiet "$file"
  check "$name has control-flow protection" bash -c "objdump -d '$file' | grep -q endbr64"
done

# lintian: no error but dir-or-file-in-opt (a third-party package lives under /opt by convention), no
# warning.
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
check "lintian finds no error or warning but the bundle under /opt" \
  bash -c "! grep -E '^[EW]: ' '$work/lintian.log' | grep -v '^E: halvex: dir-or-file-in-opt '"

check "the package depends on libcurl, which the program loads at run time" \
  bash -c "dpkg-deb -f '$deb' Depends | grep -qE '(^|, )libcurl4 \(>= 7\.85\.0\)'"

# The AppArmor profile (apparmor/) and the maintainer scripts that put it in place where AppArmor can read it.
fails() { ! "$@"; }
check "the AppArmor profile, outside /etc/apparmor.d" listed "-rw-r--r-- /usr/share/halvex/apparmor/halvex"
profile="$work/root/usr/share/halvex/apparmor/halvex"
check "the profile attaches to the packaged executable, unconfined" \
  grep -qx 'profile halvex /opt/Halvex/halvex flags=(unconfined) {' "$profile"
check "the profile allows user namespaces" grep -qx '  userns,' "$profile"
# Debian 12's parser (AppArmor 3.0) knows neither the 4.0 abi nor the userns rule, so it cannot check those
# two lines; everything else it checks, with them in their 3.0 form.
sed -e 's|^abi <abi/4.0>,$|abi <abi/3.0>,|' -e '/^  userns,$/d' "$profile" >"$work/profile-3.0"
parse() { apparmor_parser --skip-kernel-load --skip-cache --quiet "$1" >/dev/null 2>&1; }
check "the rest of the profile parses with this system's apparmor_parser" parse "$work/profile-3.0"
dpkg-deb -e "$deb" "$work/control"
for script in postinst postrm; do
  check "the $script is an executable sh script" bash -c "test -x '$work/control/$script' && sh -n '$work/control/$script'"
done
# The scripts' choices, with stand-ins that log their calls for aa-enabled (is AppArmor active?) and, but for
# the first check, for the parser (does it read the profile?). Nothing is ever loaded into this kernel.
root="$work/root"
installed="$root/etc/apparmor.d/halvex"
mkdir -p "$root/etc/apparmor.d" "$work/standin" "$work/inactive"
printf '%s\n' '#!/bin/sh' 'echo "$*" >>"$STANDIN_LOG"' \
  'case "$1" in --skip-kernel-load) [ "$STANDIN_READS" = yes ] ;; esac' >"$work/standin/apparmor_parser"
printf '%s\n' '#!/bin/sh' '[ "$STANDIN_ACTIVE" = yes ]' | tee "$work/standin/aa-enabled" >"$work/inactive/aa-enabled"
chmod 755 "$work/standin/apparmor_parser" "$work/standin/aa-enabled" "$work/inactive/aa-enabled"
maintainer() {  # maintainer READS ACTIVE SCRIPT ARGUMENT
  : >"$work/calls"
  env PATH="$work/standin:$PATH" DPKG_ROOT="$root" STANDIN_LOG="$work/calls" STANDIN_READS="$1" \
    STANDIN_ACTIVE="$2" sh "$work/control/$3" "$4"
}
with_this_parser() { env PATH="$work/inactive:$PATH" DPKG_ROOT="$root" sh "$work/control/postinst" configure; }
placed_by_this_parser() { with_this_parser && cmp -s "$profile" "$installed"; }
left_out_by_this_parser() { with_this_parser && test ! -e "$installed"; }
if parse "$profile"; then
  check "the postinst puts the profile in place where this system's parser reads it" placed_by_this_parser
else
  check "the postinst leaves out the profile where this system's parser cannot read it" left_out_by_this_parser
fi
loaded() { grep -qx -- "--replace --skip-read-cache --write-cache $installed" "$work/calls"; }
placed_and_loaded() { maintainer "$1" "$2" postinst configure && cmp -s "$profile" "$installed" && loaded; }
placed_not_loaded() { maintainer "$1" "$2" postinst configure && cmp -s "$profile" "$installed" && fails loaded; }
left_out() {
  cp "$profile" "$installed" && maintainer "$1" "$2" postinst configure && test ! -e "$installed" && fails loaded
}
check "AppArmor active and able to read it: the postinst puts the profile in place and loads it" \
  placed_and_loaded yes yes
check "AppArmor not active: in place for when it is, not loaded" placed_not_loaded yes no
check "a parser that cannot read it: no profile, and an earlier one goes" left_out no yes
removed() { placed_and_loaded yes yes && maintainer yes yes postrm "$1" && test ! -e "$installed" &&
  grep -qx -- "--remove $installed" "$work/calls"; }
check "the postrm's remove unloads and deletes the profile" removed remove
check "the postrm's purge unloads and deletes the profile" removed purge

if [ "$failures" -ne 0 ]; then
  echo "$failures packaging checks failed"
  cat "$work/contents"
  [ -f "$work/lintian.log" ] && cat "$work/lintian.log"
  exit 1
fi
