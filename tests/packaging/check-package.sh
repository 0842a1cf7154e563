#!/usr/bin/env bash
# Builds the Debian package the README describes and checks its contents and
# the dependencies the library scan cannot find.
#   check-package.sh <build dir> <application id>
set -euo pipefail
build=$1 id=$2

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# A test build trusts the test CA and carries the tests' hook, so CPack
# refuses it unless told this package is only looked at.
if grep -q 'CPACK_PRE_BUILD_SCRIPTS' "$build/CPackConfig.cmake"; then
  if cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null 2>&1; then
    echo "cpack packaged a test build"
    exit 1
  fi
  export VANTORA_PACKAGE_TEST_BUILD=1
fi
cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
deb=("$out"/vantora_*.deb)
[[ -f "${deb[0]}" ]] || { echo "cpack made no vantora_*.deb"; exit 1; }

contents=$(dpkg-deb -c "${deb[0]}" | awk '{print $NF}')
for path in ./usr/bin/vantora "./usr/share/applications/$id.desktop" \
            "./usr/share/icons/hicolor/scalable/apps/$id.svg" "./usr/share/metainfo/$id.metainfo.xml"; do
  grep -qx -- "$path" <<<"$contents" || { echo "the package lacks $path"; echo "$contents"; exit 1; }
done

depends=$(dpkg-deb -f "${deb[0]}" Depends)
for package in libqt6widgets6 qt6-qpa-plugins ca-certificates; do
  grep -q "\b$package\b" <<<"$depends" || { echo "Depends lacks $package: $depends"; exit 1; }
done
echo "package ${deb[0]##*/} holds the program and its desktop files; Depends: $depends"
