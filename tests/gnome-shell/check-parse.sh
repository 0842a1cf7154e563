#!/usr/bin/env bash
# Checks built extension folders with gjs (check-extension.js): each parses
# as the form GNOME loads, and what one module takes from another is there.
#   check-parse.sh <form> <extension folder>
#   check-parse.sh --other-build <cmake> <BuildExtension.cmake> <gnome-shell source dir> <test hooks of this build>
# The second builds both forms as the build with the other VANTORA_TEST_HOOKS
# setting would (a release, when this is a test build) and checks those.
set -euo pipefail
here=$(dirname "$0")
command -v gjs >/dev/null || { echo "SKIP: gjs is not installed (scripts/setup --test installs it)"; exit 77; }

if [[ "$1" != "--other-build" ]]; then
  exec gjs -m "$here/check-extension.js" "$1" "$2"
fi
cmake=$2 script=$3 source=$4 hooks=$5
case "$hooks" in
  ON|on|1|TRUE|true|YES|yes) other=OFF ;;
  *) other=ON ;;
esac
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo '{}' >"$out/metadata.json"
for form in modules legacy; do
  "$cmake" -DFORM=$form -DSOURCE_DIR="$source/src" -DOUTPUT_DIR="$out/$form" -DMETADATA="$out/metadata.json" \
    -DINTERFACE_XML="$source/app.halcott.Vantora.Shell.xml" -DTEST_HOOKS=$other -P "$script" ||
    { echo "the $form form does not build with VANTORA_TEST_HOOKS=$other"; exit 1; }
  if [[ $other == OFF && -e "$out/$form/testing.js" ]]; then
    echo "the $form form of a release carries testing.js"
    exit 1
  fi
  echo "== $form form, VANTORA_TEST_HOOKS=$other"
  gjs -m "$here/check-extension.js" $form "$out/$form"
done
