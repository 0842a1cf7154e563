#!/usr/bin/env bash
# The transform that makes GNOME 43's form: each import and export shape the
# sources may use, turned into its imports.* counterpart with the line
# numbers kept; test-only code in and out; and every other shape refused at
# its file and line.
#   check-transform.sh <cmake> <BuildExtension.cmake> <interface xml>
set -euo pipefail
cmake=$1 script=$2 xml=$3
here=$(dirname "$0")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo '{}' >"$work/metadata.json"
failed=0

# build <src folder> <form> <test hooks> <output folder>
build() {
  "$cmake" -DFORM="$2" -DSOURCE_DIR="$1" -DOUTPUT_DIR="$4" -DMETADATA="$work/metadata.json" \
    -DINTERFACE_XML="$xml" -DTEST_HOOKS="$3" -P "$script"
}

# expect <built file> <expected text on stdin>
expect() {
  local expected
  expected=$(cat)
  if [[ ! -f "$1" ]]; then
    echo "FAIL: $1 was not made"; failed=1
  elif [[ "$(cat "$1")" != "$expected" ]]; then
    echo "FAIL: $1 differs from what it should be (- expected, + made):"
    diff <(echo "$expected") "$1" || true
    failed=1
  fi
}

src=$work/src
mkdir -p "$src"
cat >"$src/badge.js" <<'JS'
import GObject from 'gi://GObject';
import St from "gi://St";
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import * as Util from 'resource:///org/gnome/shell/misc/util.js';
import {logLine, logOnce as once} from './log.js';
import {extensionFolder} from './compat.js';

export const BADGE_HEIGHT = 28;
export class Placement {
}
export const Badge = GObject.registerClass(class Badge extends St.Widget {
});
export function place(badge) {
    return [badge, Main, Util, logLine, once, extensionFolder];
}
export async function later() {
}
JS
cat >"$src/log.js" <<'JS'
export function logLine(text) {
    console.log(`Vantora: ${text}`);
}
export function logOnce() {
}
JS
cat >"$src/testing.js" <<'JS'
export class TestInterface {
}
JS
cat >"$src/extension.js" <<'JS'
import {Badge} from './badge.js';
// test-build-begin
import {TestInterface} from './testing.js';
// test-build-end

export default class VantoraExtension {
    enable() {
        // test-build-begin
        this._test = new TestInterface();
        // test-build-end
        this._badge = new Badge();
    }
}
JS

for hooks in ON OFF; do
  build "$src" legacy $hooks "$work/legacy-$hooks" || { echo "FAIL: the legacy form does not build (hooks $hooks)"; exit 1; }
  build "$src" modules $hooks "$work/modules-$hooks" || { echo "FAIL: the modules form does not build (hooks $hooks)"; exit 1; }
done

expect "$work/legacy-OFF/badge.js" <<'JS'
const GObject = imports.gi.GObject;
const St = imports.gi.St;
const Main = imports.ui.main;
const Util = imports.misc.util;
const Me = imports.misc.extensionUtils.getCurrentExtension(); const {logLine, logOnce: once} = Me.imports.log;
const {extensionFolder} = Me.imports.compat;

var BADGE_HEIGHT = 28;
var Placement = class Placement {
}
var Badge = GObject.registerClass(class Badge extends St.Widget {
});
function place(badge) {
    return [badge, Main, Util, logLine, once, extensionFolder];
}
async function later() {
}
JS
expect "$work/legacy-OFF/extension.js" <<'JS'
const Me = imports.misc.extensionUtils.getCurrentExtension(); const {Badge} = Me.imports.badge;




class VantoraExtension {
    enable() {



        this._badge = new Badge();
    }
}

// GNOME 43 and 44 ask the module for its entry.
function init(meta) { return new VantoraExtension(meta); }
JS
expect "$work/legacy-ON/extension.js" <<'JS'
const Me = imports.misc.extensionUtils.getCurrentExtension(); const {Badge} = Me.imports.badge;
// test-build-begin
const {TestInterface} = Me.imports.testing;
// test-build-end

class VantoraExtension {
    enable() {
        // test-build-begin
        this._test = new TestInterface();
        // test-build-end
        this._badge = new Badge();
    }
}

// GNOME 43 and 44 ask the module for its entry.
function init(meta) { return new VantoraExtension(meta); }
JS
expect "$work/legacy-ON/testing.js" <<'JS'
var TestInterface = class TestInterface {
}
JS
# The modules form is the source itself, less what a release leaves out.
for name in badge.js log.js; do
  expect "$work/modules-OFF/$name" <"$src/$name"
done
expect "$work/modules-ON/extension.js" <"$src/extension.js"
sed '2,4s/.*//; 8,10s/.*//' "$src/extension.js" | expect "$work/modules-OFF/extension.js"
for form in modules legacy; do
  [[ ! -e "$work/$form-OFF/testing.js" ]] || { echo "FAIL: the $form form of a release carries testing.js"; failed=1; }
  [[ -f "$work/$form-OFF/compat.js" && -f "$work/$form-OFF/metadata.json" && -f "$work/$form-OFF/${xml##*/}" ]] ||
    { echo "FAIL: the $form form lacks compat.js, metadata.json or the interface"; failed=1; }
done
if command -v gjs >/dev/null; then
  # What the legacy lines name must be what GNOME 43's importer shows.
  for form in modules legacy; do
    for hooks in ON OFF; do
      gjs -m "$here/check-extension.js" $form "$work/$form-$hooks" >/dev/null || failed=1
    done
  done
fi

# Shapes without a counterpart, and where the build must say they are:
# file|line|source (printf escapes).
refused=(
  "badge.js|1|import Badge from './other.js';"
  "badge.js|1|import * as Other from './other.js';"
  "badge.js|1|import {St} from 'gi://St';"
  "badge.js|1|import St from 'gi://St?version=14';"
  "badge.js|1|import * as Ext from 'resource:///org/gnome/shell/extensions/extension.js';"
  "badge.js|2|// one per line\nimport {\n    A,\n} from './a.js';"
  "badge.js|1|import './side.js';"
  "badge.js|3|const a = 1;\n\nexport let b = 2;"
  "badge.js|1|export {a, b};"
  "badge.js|1|export * from './a.js';"
  "badge.js|1|export default class VantoraExtension {}"
  "extension.js|1|export default function () {}"
  "extension.js|1|class VantoraExtension {}"
  "badge.js|2|function f() {\n    export const x = 1;\n}"
  "badge.js|2|function f() {\n    import St from 'gi://St';\n}"
  "badge.js|1|const here = import.meta.url;"
  "badge.js|1|const loaded = await import('./a.js');"
  "badge.js|1|const St = imports.gi.St;"
  "badge.js|1|const fs = require('fs');"
  "badge.js|2|const a = 1;\n// test-build-begin\nconst b = 2;"
  "badge.js|1|// test-build-end"
  "badge.js|2|// test-build-begin\n// test-build-begin\n// test-build-end"
  "extension.js|1|import {TestInterface} from './testing.js';\nexport default class VantoraExtension {}"
  "compat.js|1|export function extensionFolder() {}"
  "my-badge.js|1|export const x = 1;"
)
for case in "${refused[@]}"; do
  IFS='|' read -r file line text <<<"$case"
  rm -rf "$work/refused" && mkdir -p "$work/refused"
  printf '%b\n' "$text" >"$work/refused/$file"
  if output=$(build "$work/refused" legacy OFF "$work/refused-out" 2>&1); then
    echo "FAIL: the build took $file: $text"; failed=1
  elif ! grep -qF "$work/refused/$file:$line:" <<<"$output"; then
    echo "FAIL: refusing $file ($text) the build does not name line $line:"; echo "$output"; failed=1
  fi
done

((failed == 0)) || exit 1
echo "every shape becomes its GNOME 43 counterpart; ${#refused[@]} other shapes are refused at their line"
