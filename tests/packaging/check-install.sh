#!/usr/bin/env bash
# Installs the build into a scratch root and checks what a desktop gets: the
# exact file list, a desktop entry (with its action) and metainfo that pass
# their validators, a manual page that renders cleanly and names every option
# the program takes, a metainfo release for the version being built, and the
# GNOME Shell extension in the form the build chose, with its compiled schema
# and without the tests' interface in a release.
#   check-install.sh <build dir> <application id> <version> <packaging source dir>
#                    <gnome-shell source dir> <extension uuid> <modules|legacy> <test hooks ON|OFF>
set -euo pipefail
build=$1 id=$2 version=$3 packaging=$4 shell_source=$5 uuid=$6 form=$7
case "${8^^}" in ON|1|TRUE|YES|Y) hooks=1 ;; *) hooks=0 ;; esac

for tool in desktop-file-validate appstreamcli man file gsettings; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup --test installs it)"; exit 77; }
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null

expected=$(printf '%s\n' \
  "usr/bin/vantora" \
  "usr/share/applications/$id.desktop" \
  "usr/share/doc/vantora/changelog.gz" \
  "usr/share/doc/vantora/copyright" \
  "usr/share/icons/hicolor/scalable/apps/$id.svg" \
  "usr/share/man/man1/vantora.1.gz" \
  "usr/share/metainfo/$id.metainfo.xml" \
  "usr/share/vantora/translations/vantora_de.qm" | sort)
extensions=usr/share/gnome-shell/extensions
installed=$(cd "$root" && find . -type f | sed 's|^\./||' | grep -v "^$extensions/" | sort)
if [[ "$installed" != "$expected" ]]; then
  echo "installed files differ from the expected ones:"
  diff <(echo "$expected") <(echo "$installed") || true
  exit 1
fi
[[ -x "$root/usr/bin/vantora" ]] || { echo "usr/bin/vantora is not executable"; exit 1; }

# The extension: every module of the sources (the tests' interface only in a
# test build), what the build makes for the form, its icons, and the compiled
# schema GNOME 43 reads from the extension's own folder.
extension=$root/$extensions/$uuid
[[ -d "$extension" ]] || { echo "no GNOME Shell extension in $extensions/$uuid"; exit 1; }
expected=(metadata.json compat.js extension.js app.halcott.Vantora.Shell.xml schemas/gschemas.compiled)
for source in "$shell_source"/src/*.js; do
  if [[ ${source##*/} != testing.js ]] || ((hooks)); then
    expected+=("${source##*/}")
  fi
done
for other in "$shell_source"/schemas/*.gschema.xml "$shell_source"/icons/*; do
  if [[ -f $other ]]; then
    expected+=("${other#"$shell_source"/}")
  fi
done
expected=$(printf "%s\n" "${expected[@]}" | sort -u)
installed=$(cd "$extension" && find . -type f | sed 's|^\./||' | sort)
if [[ "$installed" != "$expected" ]]; then
  echo "the extension's installed files differ from the expected ones:"
  diff <(echo "$expected") <(echo "$installed") || true
  exit 1
fi
[[ "$(find "$root/$extensions" -mindepth 1 -maxdepth 1)" == "$extension" ]] ||
  { echo "more than one extension folder installed:"; ls "$root/$extensions"; exit 1; }
metadata=$extension/metadata.json
grep -q "\"uuid\": \"$uuid\"" "$metadata" || { echo "metadata.json does not name $uuid:"; cat "$metadata"; exit 1; }
grep -q "\"version-name\": \"$version\"" "$metadata" || { echo "metadata.json does not name version $version"; exit 1; }
case $form in
  modules) want='"45"' refused='"44"' ;;
  legacy) want='"43"' refused='"45"' ;;
  *) echo "unknown extension form '$form'"; exit 1 ;;
esac
shells=$(grep '"shell-version"' "$metadata")
[[ $shells == *$want* && $shells != *$refused* ]] || { echo "the $form form's metadata claims $shells"; exit 1; }
# The form's own way of loading: ES modules from GNOME 45, an init() before.
if [[ $form == modules ]]; then
  grep -q '^export default class VantoraExtension' "$extension/extension.js" || { echo "extension.js is not the modules form"; exit 1; }
else
  grep -q '^function init(' "$extension/extension.js" || { echo "extension.js is not the legacy form"; exit 1; }
  if grep -l '^import \|^export ' "$extension"/*.js; then
    echo "the legacy form keeps imports or exports"
    exit 1
  fi
fi
if ((!hooks)) && grep -l "test-build-begin\|imports\.testing\|from '\./testing\.js'" "$extension"/*.js; then
  echo "a release's extension carries test-only code"
  exit 1
fi
schema=$(sed -n 's/.*"settings-schema": "\([^"]*\)".*/\1/p' "$metadata")
gsettings --schemadir "$extension/schemas" list-keys "$schema" >/dev/null ||
  { echo "the compiled schema in the extension lacks $schema, which metadata.json names"; exit 1; }

# Hints count as failures too: they are what software centres complain about.
desktop=$root/usr/share/applications/$id.desktop
report=$(desktop-file-validate "$desktop" 2>&1) || { echo "$report"; exit 1; }
[[ -z "$report" ]] || { echo "$report"; exit 1; }
# The value of a key in one group of the desktop entry.
entry() { awk -v group="[$1]" -v key="$2" '
  /^\[/ { in_group = ($0 == group); next }
  in_group && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$desktop"; }
[[ "$(entry 'Desktop Entry' Actions)" == "identify;" ]] || { echo "the desktop entry offers no identify action"; exit 1; }
for key in Exec Name 'Name[de]'; do
  case $key in
    Exec) want='vantora --identify' ;;
    Name) want='Identify Displays' ;;
    'Name[de]') want='Bildschirme identifizieren' ;;
  esac
  got=$(entry 'Desktop Action identify' "$key")
  [[ "$got" == "$want" ]] || { echo "the identify action's $key is '$got', not '$want'"; exit 1; }
done

# The manual page: renders without a warning, has its sections, carries the
# version, and documents exactly the options the program's help lists.
page=$root/usr/share/man/man1/vantora.1.gz
warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
[[ -z "$warnings" ]] || { echo "the manual page renders with warnings:"; echo "$warnings"; exit 1; }
text=$(MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'HOT KEYS' 'SESSION BUS INTERFACE' ENVIRONMENT FILES \
               'EXIT STATUS' 'SEE ALSO'; do
  grep -qx "$section" <<<"$text" || { echo "the manual page has no $section section"; exit 1; }
done
grep -q "Vantora $version" <<<"$text" || { echo "the manual page does not name version $version"; exit 1; }
options=$(sed -n '/^OPTIONS$/,/^[A-Z]/p' <<<"$text" | grep -oE '^ +--[a-z-]+' | tr -d ' ' | sort -u)
helped=$("$root/usr/bin/vantora" --help | grep -oE '^ +--[a-z-]+' | tr -d ' ' | sort -u)
if [[ "$options" != "$helped" ]]; then
  echo "the manual page's options differ from those of 'vantora --help':"
  diff <(echo "$helped") <(echo "$options") || true
  exit 1
fi

metainfo=$root/usr/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net --strict "$metainfo"

newest=$(grep -o '<release version="[^"]*" date="[^"]*"' "$metainfo" | head -n 1)
if [[ "$newest" != "<release version=\"$version\" date=\""* ]]; then
  echo "the newest release in the metainfo is '$newest', the build is $version: add a release entry"
  exit 1
fi
# The changelog names the same release on the same day.
released=$(zcat "$root/usr/share/doc/vantora/changelog.gz" | awk '/^ -- / { print; exit }' | sed 's/.*>  //')
day=$(date -u -d "$released" +%F)
[[ "$newest" == *"date=\"$day\"" ]] || { echo "the metainfo's $newest is not the changelog's day $day"; exit 1; }

# Every screenshot the metainfo points at is shipped in the tree, at the size it states.
shots=$(grep -oE '<image type="source" width="[0-9]+" height="[0-9]+">[^<]+' "$metainfo") || true
[[ -n "$shots" ]] || { echo "the metainfo has no screenshots"; exit 1; }
while IFS= read -r shot; do
  name=${shot##*/}
  size=$(sed -E 's/.*width="([0-9]+)" height="([0-9]+)".*/\1 x \2/' <<<"$shot")
  png=$packaging/screenshots/$name
  [[ -f "$png" ]] || { echo "the metainfo shows $name, which is not in $packaging/screenshots"; exit 1; }
  file -b "$png" | grep -q "^PNG image data, $size," || { echo "$name is not a PNG of $size: $(file -b "$png")"; exit 1; }
done <<<"$shots"
echo "install layout, desktop entry and its action, manual page, metainfo and the $form form of the GNOME Shell extension are valid"
