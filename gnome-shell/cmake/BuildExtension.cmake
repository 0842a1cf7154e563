# Turns the extension's ES-module source into one form GNOME Shell loads:
#   modules  GNOME 45 and later, the sources as they are
#   legacy   GNOME 43 and 44, each module rewritten for the imports.* loader
#
#   cmake -DFORM=modules|legacy -DSOURCE_DIR=<folder of *.js> -DOUTPUT_DIR=<extension folder>
#         -DMETADATA=<metadata.json> -DINTERFACE_XML=<file> -DTEST_HOOKS=ON|OFF
#         [-DSCHEMA_DIR=<folder of *.gschema.xml> -DGLIB_COMPILE_SCHEMAS=<tool>] [-DICON_DIR=<folder>]
#         -P BuildExtension.cmake
#
# The sources hold to a few shapes of import and export (one per line, at the
# top level) so that each line has a legacy counterpart; any other shape stops
# the build at its file and line rather than making an extension that fails
# only once GNOME 43 loads it.
cmake_minimum_required(VERSION 3.25)

foreach(var FORM SOURCE_DIR OUTPUT_DIR METADATA INTERFACE_XML)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "BuildExtension.cmake: -D${var}=... is missing")
  endif()
endforeach()
if(NOT FORM MATCHES "^(modules|legacy)$")
  message(FATAL_ERROR "BuildExtension.cmake: FORM is \"${FORM}\", not modules or legacy")
endif()

set(id "[A-Za-z_$][A-Za-z0-9_$]*")
set(quote "['\"]")
set(gi_import "^import (${id}) from ${quote}gi://([A-Za-z0-9]+)${quote};$")
set(shell_import "^import \\* as (${id}) from ${quote}resource:///org/gnome/shell/((ui|misc)/[A-Za-z0-9_/]+)\\.js${quote};$")
set(own_import "^import {([^}]*)} from ${quote}\\./([A-Za-z_][A-Za-z0-9_]*)\\.js${quote};$")
set(shapes "the shapes the build knows are: import St from 'gi://St'; import * as Main from 'resource:///org/gnome/shell/ui/main.js'; import {A, B} from './badge.js'; export class|function|async function|const; export default class VantoraExtension in extension.js")

# Lists cannot hold these as they are: a semicolon splits, brackets and a
# backslash change how the next one splits.
string(ASCII 1 semicolon_)
string(ASCII 2 open_)
string(ASCII 3 close_)
string(ASCII 4 backslash_)

function(refuse file line message)
  message(FATAL_ERROR "${file}:${line}: ${message}")
endfunction()

# Reads a source into the list of its lines, each kept as escaped above.
function(read_lines path out_var)
  file(READ "${path}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\\" "${backslash_}" text "${text}")
  string(REPLACE ";" "${semicolon_}" text "${text}")
  string(REPLACE "[" "${open_}" text "${text}")
  string(REPLACE "]" "${close_}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out_var} "${lines}" PARENT_SCOPE)
endfunction()

function(unescape escaped out_var)
  string(REPLACE "${semicolon_}" ";" line "${escaped}")
  string(REPLACE "${open_}" "[" line "${line}")
  string(REPLACE "${close_}" "]" line "${line}")
  string(REPLACE "${backslash_}" "\\" line "${line}")
  set(${out_var} "${line}" PARENT_SCOPE)
endfunction()

# Checks one source and gives its text in FORM. Sets <prefix>_text and
# <prefix>_imports (name:line of each module of ours it imports, from what
# the build keeps).
function(transform path prefix)
  get_filename_component(file_name "${path}" NAME)
  get_filename_component(module "${path}" NAME_WE)
  read_lines("${path}" lines)
  set(out "")
  set(imports "")
  set(number 0)
  set(block_start 0)
  set(has_me OFF)
  set(has_entry OFF)
  foreach(escaped IN LISTS lines)
    math(EXPR number "${number} + 1")
    unescape("${escaped}" line)

    if(line MATCHES "^[ \t]*// test-build-begin[ \t]*$")
      if(block_start)
        refuse("${path}" ${number} "test-build-begin inside the block begun on line ${block_start}")
      endif()
      set(block_start ${number})
    elseif(line MATCHES "^[ \t]*// test-build-end[ \t]*$")
      if(NOT block_start)
        refuse("${path}" ${number} "test-build-end without a test-build-begin")
      endif()
      set(block_start 0)
      # The marker itself goes too, so a release keeps no trace of the block.
      if(NOT TEST_HOOKS)
        string(APPEND out "\n")
        continue()
      endif()
    endif()
    # Lines left out stay as empty lines: the shell's log then names the
    # same line numbers as the source.
    set(dropped OFF)
    if(block_start AND NOT TEST_HOOKS)
      set(dropped ON)
    endif()

    set(comment OFF)
    if(line MATCHES "^[ \t]*(//|/?\\*)")
      set(comment ON)
    endif()
    set(result "${line}")
    if(line MATCHES "^[ \t]*import([ \t{*]|$)")
      if(NOT line MATCHES "^import")
        refuse("${path}" ${number} "an import inside a block; imports go at the top level, one per line")
      elseif(line MATCHES "${gi_import}")
        set(result "const ${CMAKE_MATCH_1} = imports.gi.${CMAKE_MATCH_2};")
      elseif(line MATCHES "${shell_import}")
        set(name ${CMAKE_MATCH_1})
        string(REPLACE "/" "." shell_module "${CMAKE_MATCH_2}")
        set(result "const ${name} = imports.${shell_module};")
      elseif(line MATCHES "${own_import}")
        set(names "${CMAKE_MATCH_1}")
        set(target "${CMAKE_MATCH_2}")
        # A list of names, each possibly renamed: {A, B as C}.
        string(REGEX REPLACE "^[ \t]+|[ \t]+$" "" trimmed "${names}")
        if(NOT trimmed MATCHES "^${id}([ \t]+as[ \t]+${id})?([ \t]*,[ \t]*${id}([ \t]+as[ \t]+${id})?)*[ \t]*,?$")
          refuse("${path}" ${number} "cannot read the names in {${names}}; ${shapes}")
        endif()
        string(REGEX REPLACE "[ \t]+as[ \t]+" ": " names "${names}")
        set(result "const {${names}} = Me.imports.${target};")
        if(NOT has_me)
          # On the first line of ours, so the line numbers still match.
          set(result "const Me = imports.misc.extensionUtils.getCurrentExtension(); ${result}")
          set(has_me ON)
        endif()
        if(NOT dropped)
          list(APPEND imports "${target}:${number}")
        endif()
      else()
        refuse("${path}" ${number} "an import of a shape GNOME 43's form has no counterpart for: ${line}\n  ${shapes}")
      endif()
    elseif(line MATCHES "^[ \t]*export([ \t{*]|$)")
      if(line MATCHES "^export default class VantoraExtension([ \t{]|$)")
        if(NOT file_name STREQUAL "extension.js")
          refuse("${path}" ${number} "only extension.js has a default export")
        endif()
        string(REGEX REPLACE "^export default " "" result "${line}")
        set(has_entry ON)
      elseif(line MATCHES "^export class (${id})")
        string(REGEX REPLACE "^export class (${id})" "var \\1 = class \\1" result "${line}")
      elseif(line MATCHES "^export (async )?function[ \t*]")
        string(REGEX REPLACE "^export " "" result "${line}")
      elseif(line MATCHES "^export const ${id}[ \t]*=")
        string(REGEX REPLACE "^export const " "var " result "${line}")
      elseif(NOT line MATCHES "^export")
        refuse("${path}" ${number} "an export inside a block; exports go at the top level")
      else()
        refuse("${path}" ${number} "an export of a shape GNOME 43's form has no counterpart for: ${line}\n  ${shapes}")
      endif()
    elseif(NOT comment AND line MATCHES "(^|[^A-Za-z0-9_$.])import[ \t]*[.(]")
      refuse("${path}" ${number} "import.meta and import() have no counterpart in GNOME 43's form; the extension's folder comes from extensionFolder() in ./compat.js")
    elseif(NOT comment AND line MATCHES "(^|[^A-Za-z0-9_$.])(imports\\.|require[ \t]*\\()")
      refuse("${path}" ${number} "imports.* and require() are not for the sources: write an import, the build makes GNOME 43's form")
    endif()

    if(dropped)
      string(APPEND out "\n")
    elseif(FORM STREQUAL "legacy")
      string(APPEND out "${result}\n")
    else()
      string(APPEND out "${line}\n")
    endif()
  endforeach()
  if(block_start)
    refuse("${path}" ${block_start} "test-build-begin without a test-build-end")
  endif()
  if(file_name STREQUAL "extension.js")
    if(NOT has_entry)
      refuse("${path}" 1 "extension.js has no 'export default class VantoraExtension'")
    endif()
    if(FORM STREQUAL "legacy")
      string(APPEND out "\n// GNOME 43 and 44 ask the module for its entry.\n"
                        "function init(meta) { return new VantoraExtension(meta); }\n")
    endif()
  endif()
  set(${prefix}_text "${out}" PARENT_SCOPE)
  set(${prefix}_imports "${imports}" PARENT_SCOPE)
endfunction()

file(GLOB sources LIST_DIRECTORIES false "${SOURCE_DIR}/*.js")
list(SORT sources)
set(staging "${OUTPUT_DIR}.new")
file(REMOVE_RECURSE "${staging}")
file(MAKE_DIRECTORY "${staging}")

set(modules compat)
set(imports_of)
foreach(source IN LISTS sources)
  get_filename_component(name "${source}" NAME)
  get_filename_component(module "${source}" NAME_WE)
  if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*\\.js$")
    # GNOME 43 reaches a module as Me.imports.<name>.
    refuse("${source}" 1 "a module's name must be a JavaScript identifier")
  endif()
  if(module STREQUAL "compat")
    refuse("${source}" 1 "compat.js is made by the build for each form; remove it from the sources")
  endif()
  # Every source is checked, also those a release leaves out, so that both
  # builds refuse the same sources.
  transform("${source}" result)
  if(module STREQUAL "testing" AND NOT TEST_HOOKS)
    continue()
  endif()
  file(WRITE "${staging}/${name}" "${result_text}")
  list(APPEND modules ${module})
  foreach(import IN LISTS result_imports)
    list(APPEND imports_of "${source}:${import}")
  endforeach()
endforeach()

# An import of a module the build leaves out would fail only once the shell
# loads it. A module not written yet is only named: the sources grow a module
# at a time.
foreach(entry IN LISTS imports_of)
  string(REGEX MATCH "^(.*):([A-Za-z0-9_]+):([0-9]+)$" unused "${entry}")
  if(NOT CMAKE_MATCH_2 IN_LIST modules)
    if(CMAKE_MATCH_2 STREQUAL "testing" AND NOT TEST_HOOKS)
      refuse("${CMAKE_MATCH_1}" ${CMAKE_MATCH_3} "imports ./testing.js outside a test-build block; a release leaves it out")
    endif()
    message(WARNING "${CMAKE_MATCH_1}:${CMAKE_MATCH_3}: imports ./${CMAKE_MATCH_2}.js, which is not among the sources yet")
  endif()
endforeach()

if(FORM STREQUAL "modules")
  file(WRITE "${staging}/compat.js"
    "// Made by the build for GNOME 45 and later.\n"
    "import Gio from 'gi://Gio';\n"
    "\n"
    "// The folder this extension is installed in.\n"
    "export function extensionFolder() {\n"
    "    return Gio.File.new_for_uri(import.meta.url).get_parent();\n"
    "}\n")
else()
  file(WRITE "${staging}/compat.js"
    "// Made by the build for GNOME 43 and 44.\n"
    "const ExtensionUtils = imports.misc.extensionUtils;\n"
    "\n"
    "// The folder this extension is installed in.\n"
    "function extensionFolder() {\n"
    "    return ExtensionUtils.getCurrentExtension().dir;\n"
    "}\n")
endif()

file(COPY_FILE "${METADATA}" "${staging}/metadata.json")
get_filename_component(xml_name "${INTERFACE_XML}" NAME)
file(COPY_FILE "${INTERFACE_XML}" "${staging}/${xml_name}")

# The modules find them through extensionFolder(), in the same places in
# both forms.
if(DEFINED ICON_DIR)
  file(GLOB icons LIST_DIRECTORIES false "${ICON_DIR}/*")
  if(icons)
    file(COPY ${icons} DESTINATION "${staging}/icons")
  endif()
endif()

if(DEFINED SCHEMA_DIR)
  file(GLOB schemas LIST_DIRECTORIES false "${SCHEMA_DIR}/*.gschema.xml")
endif()
if(schemas)
  if(NOT GLIB_COMPILE_SCHEMAS)
    message(FATAL_ERROR "BuildExtension.cmake: compiling the schemas needs -DGLIB_COMPILE_SCHEMAS=<glib-compile-schemas>")
  endif()
  # GNOME 43 reads the compiled schema from the extension's schemas/, and
  # only from there.
  file(COPY ${schemas} DESTINATION "${staging}/schemas")
  execute_process(COMMAND "${GLIB_COMPILE_SCHEMAS}" --strict "--targetdir=${staging}/schemas" "${staging}/schemas"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "glib-compile-schemas refused ${SCHEMA_DIR}:\n${output}")
  endif()
endif()

file(REMOVE_RECURSE "${OUTPUT_DIR}")
file(RENAME "${staging}" "${OUTPUT_DIR}")
