#!/usr/bin/env bash
# Installs the built tree into a staging folder, as a package build does, and checks it.
#   layout BUILD_DIR              the installed files, the desktop metadata's validity
#   run BUILD_DIR CLOSE_HELPER    the installed program, started from the staging folder,
#                                 finds its web extension and reaches a loopback server
set -euo pipefail

mode=$1 build=$2
repo=$(cd "$(dirname "$0")/../../.." && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if ! "$@"; then
    echo "FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
usr=$stage/usr

case $mode in
layout)
  expected=(
    bin/kelvanto-celdor
    lib/kelvanto-celdor/web-extensions/libceldor-bridge.so
    share/applications/kelvanto-celdor.desktop
    share/icons/hicolor/128x128/apps/kelvanto-celdor.png
    share/icons/hicolor/256x256/apps/kelvanto-celdor.png
    share/icons/hicolor/32x32/apps/kelvanto-celdor.png
    share/metainfo/com.kelvanto.celdor.metainfo.xml
  )
  actual=$(cd "$usr" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
  check "installed files: expected
$(printf '  %s\n' "${expected[@]}")
got
$(printf '  %s\n' $actual)" [ "$actual" = "$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)" ]

  check "the program is executable" [ -x "$usr/bin/kelvanto-celdor" ]
  # The program loads its web extension from this folder relative to its own.
  check "the web extension sits at <bin>/../lib/kelvanto-celdor/web-extensions" \
    [ -f "$usr/bin/../lib/kelvanto-celdor/web-extensions/libceldor-bridge.so" ]
  for binary in "$usr/bin/kelvanto-celdor" "$usr/lib/kelvanto-celdor/web-extensions/libceldor-bridge.so"; do
    check "$binary carries no run path into the build tree" \
      bash -c '! readelf -d "$1" | grep -Eq "\((RPATH|RUNPATH)\)"' _ "$binary"
  done

  # Each icon is a PNG of its folder's size, drawn from the bundle's icons.
  png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }
  for size in 32x32 128x128 256x256; do
    icon=$usr/share/icons/hicolor/$size/apps/kelvanto-celdor.png
    check "$icon is a PNG" [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]
    check "$icon is $size" [ "$(png_size "$icon")" = "$size" ]
  done
  check "the 256x256 icon is the bundle's 128x128@2x" \
    cmp -s "$usr/share/icons/hicolor/256x256/apps/kelvanto-celdor.png" "$repo/desktop/icons/128x128@2x.png"

  # The name of the entry associate_files writes for the user: the user's entry replaces this one in
  # the menu rather than adding a second.
  entry=$usr/share/applications/kelvanto-celdor.desktop
  check "desktop-file-validate accepts the launcher" desktop-file-validate "$entry"
  key() { sed -n "s/^$1=//p" "$entry"; }
  check "the launcher is named Kelvanto Celdor" [ "$(key Name)" = "Kelvanto Celdor" ]
  check "the launcher starts the installed program" [ "$(key Exec)" = "kelvanto-celdor %f" ]
  check "the launcher's icon is the one the association entry names" [ "$(key Icon)" = kelvanto-celdor ]
  check "the launcher registers no file types" bash -c '! grep -q "^MimeType=" "$1"' _ "$entry"

  metainfo=$usr/share/metainfo/com.kelvanto.celdor.metainfo.xml
  check "appstreamcli accepts the metainfo" appstreamcli validate --no-net "$metainfo"
  check "the metainfo's id is the application identifier" grep -q '<id>com.kelvanto.celdor</id>' "$metainfo"
  check "the metainfo launches the installed launcher" \
    grep -q '<launchable type="desktop-id">kelvanto-celdor.desktop</launchable>' "$metainfo"
  check "the metainfo's summary is the package description" \
    grep -q '<summary>Kelvanto Celdor - Desktop</summary>' "$metainfo"
  check "the metainfo's version is 0.1.0" grep -q '<release version="0.1.0"' "$metainfo"
  ;;
run)
  closer=$3
  "$repo/scripts/run-against-loopback" "$usr/bin/kelvanto-celdor" "$closer" || failures=1
  ;;
*)
  echo "usage: $0 layout|run BUILD_DIR [CLOSE_HELPER]" >&2
  exit 2
  ;;
esac

((failures == 0))
