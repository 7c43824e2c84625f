#!/usr/bin/env bash
# lintian_test.sh CPACK BUILD_DIR: the .deb of this build passes Debian's package checker
# with no error and no warning: it prints nothing. Skipped (77) without lintian.
set -euo pipefail
cpack=$1
build=$(cd "$2" && pwd)
command -v lintian >/dev/null || { echo "lintian is not installed: no check of the .deb"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/nobaru-lintian-XXXXXX")
trap 'rm -rf "$work"' EXIT
# A package folder of its own: the build's `make package` output stays as it was.
if ! (cd "$work" && "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work") \
    >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
debs=("$work"/*.deb)
# CI runs as root; lintian refuses root without being told.
if ! said=$(lintian --allow-root --fail-on error,warning "${debs[@]}" 2>&1) || [ -n "$said" ]; then
  echo "lintian on ${debs[*]##*/}:"
  echo "$said"
  exit 1
fi
echo "lintian: ${debs[*]##*/} clean"
