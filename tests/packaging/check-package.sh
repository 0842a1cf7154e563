#!/usr/bin/env bash
# Builds the Debian package the README describes, checks its contents (the
# GNOME Shell extension among them) and the dependencies the library scan
# cannot find, and has lintian find no error.
#   check-package.sh <build dir> <application id> <gnome-shell source dir> <extension uuid> <test hooks ON|OFF>
set -euo pipefail
build=$1 id=$2 shell_source=$3 uuid=$4
case "${5^^}" in ON|1|TRUE|YES|Y) hooks=1 ;; *) hooks=0 ;; esac

for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup --test installs it)"; exit 77; }
done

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
            "./usr/share/icons/hicolor/scalable/apps/$id.svg" "./usr/share/metainfo/$id.metainfo.xml" \
            ./usr/share/man/man1/vantora.1.gz ./usr/share/doc/vantora/copyright ./usr/share/doc/vantora/changelog.gz \
            ./usr/share/vantora/translations/vantora_de.qm; do
  grep -qx -- "$path" <<<"$contents" || { echo "the package lacks $path"; echo "$contents"; exit 1; }
done
extension=./usr/share/gnome-shell/extensions/$uuid
shipped=(metadata.json extension.js compat.js app.halcott.Vantora.Shell.xml schemas/gschemas.compiled)
for name in "${shipped[@]}"; do
  grep -qx -- "$extension/$name" <<<"$contents" || { echo "the package lacks $extension/$name"; echo "$contents"; exit 1; }
done
if [[ -f "$shell_source/src/testing.js" ]] && ((hooks)); then
  grep -qx -- "$extension/testing.js" <<<"$contents" || { echo "the test build's package lacks $extension/testing.js"; exit 1; }
elif grep -qx -- "$extension/testing.js" <<<"$contents"; then
  echo "a release's package carries the extension's test interface, $extension/testing.js"
  exit 1
fi
metadata=$(dpkg-deb --fsys-tarfile "${deb[0]}" | tar -xO "$extension/metadata.json")
grep -q "\"uuid\": \"$uuid\"" <<<"$metadata" || { echo "the packaged metadata.json does not name $uuid:"; echo "$metadata"; exit 1; }

depends=$(dpkg-deb -f "${deb[0]}" Depends)
for package in libqt6widgets6 qt6-qpa-plugins qt6-wayland ca-certificates; do
  grep -q "\b$package\b" <<<"$depends" || { echo "Depends lacks $package: $depends"; exit 1; }
done
echo "package ${deb[0]##*/} holds the program, its desktop files, documents and GNOME Shell extension; Depends: $depends"

command -v lintian >/dev/null || { echo "SKIP: lintian is not installed (scripts/setup --test installs it)"; exit 77; }
# Warnings are shown for the log; an error fails.
if ! lintian --fail-on error --tag-display-limit 0 "${deb[0]}"; then
  echo "lintian finds errors in ${deb[0]##*/}"
  exit 1
fi
echo "lintian finds no errors"
