#!/usr/bin/env bash
# Installs the build into a scratch root and checks what a desktop gets: the
# exact file list, a desktop entry and metainfo that pass their validators,
# and a metainfo release for the version being built.
#   check-install.sh <build dir> <application id> <version>
set -euo pipefail
build=$1 id=$2 version=$3

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null

expected=$(printf '%s\n' \
  "usr/bin/vantora" \
  "usr/share/applications/$id.desktop" \
  "usr/share/icons/hicolor/scalable/apps/$id.svg" \
  "usr/share/metainfo/$id.metainfo.xml" \
  "usr/share/vantora/translations/vantora_de.qm" | sort)
installed=$(cd "$root" && find . -type f | sed 's|^\./||' | sort)
if [[ "$installed" != "$expected" ]]; then
  echo "installed files differ from the expected ones:"
  diff <(echo "$expected") <(echo "$installed") || true
  exit 1
fi
[[ -x "$root/usr/bin/vantora" ]] || { echo "usr/bin/vantora is not executable"; exit 1; }

# Hints count as failures too: they are what software centres complain about.
report=$(desktop-file-validate "$root/usr/share/applications/$id.desktop" 2>&1) || { echo "$report"; exit 1; }
[[ -z "$report" ]] || { echo "$report"; exit 1; }

appstreamcli validate --no-net --strict "$root/usr/share/metainfo/$id.metainfo.xml"

newest=$(grep -o '<release version="[^"]*"' "$root/usr/share/metainfo/$id.metainfo.xml" | head -n 1 | cut -d'"' -f2)
if [[ "$newest" != "$version" ]]; then
  echo "the newest release in the metainfo is '$newest', the build is $version: add a release entry"
  exit 1
fi
echo "install layout, desktop entry and metainfo are valid"
