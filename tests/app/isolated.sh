#!/bin/sh
# Runs one test process of the program with settings, data, cache and
# runtime folders of its own (the settings store and the bridge exist before main,
# so they must be set before the process starts) and, unless the caller
# chose a platform, no display and no debug lines.
set -eu
dir=$(mktemp -d "${TMPDIR:-/tmp}/vorda-app-test-XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/config" "$dir/data" "$dir/cache" "$dir/runtime" "$dir/tmp"
chmod 700 "$dir/runtime"
# The program's single-instance block and socket live in the temporary
# folder: programs of two tests running at once must not find each other.
TMPDIR="$dir/tmp"
XDG_CONFIG_HOME="$dir/config"
XDG_DATA_HOME="$dir/data"
# The QML engine's and the media framework's caches.
XDG_CACHE_HOME="$dir/cache"
XDG_RUNTIME_DIR="$dir/runtime"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# The program's debug lines (one burst test alone would print 100,000).
QT_LOGGING_RULES="${QT_LOGGING_RULES:-vorda.app.debug=false}"
# Mesa's software OpenGL starts a drawing thread per core in every window
# test; with a test per core running, two each draw as fast for less time.
LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
export TMPDIR XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR QT_QPA_PLATFORM QT_LOGGING_RULES LP_NUM_THREADS
"$@"
