#!/bin/sh
# Runs one test process of the program with settings, data, cache and
# runtime folders of its own (the settings store and the bridge exist before main,
# so they must be set before the process starts) and, unless the caller
# chose a platform, no display.
#   isolated.sh [--xvfb "SERVER ARGS"] COMMAND [ARGS...]
# --xvfb starts a virtual X server of its own (Xvfb with SERVER ARGS, e.g.
# "-screen 0 1366x768x24") for the command and stops it afterwards, unless
# the command only lists its test cases.
# Every program started here costs a few hundredths of a second of CPU, and a
# run starts this script a thousand times: it starts no more than it needs.
set -eu
server=
if [ "${1:-}" = --xvfb ]; then
  server=$2
  shift 2
fi
# Listing a binary's cases (ctest of the normal build does it for every
# binary at each run) draws nothing: no server, the offscreen platform.
for arg in "$@"; do
  if [ "$arg" = --gtest_list_tests ]; then
    server=
    QT_QPA_PLATFORM=offscreen
  fi
done
# The process number names the folder: no other live process has it, and a
# folder left by a killed run of the same number is taken over.
dir="${TMPDIR:-/tmp}/vorda-app-test-$$"
# The media framework's list of its plugins, shared by the tests: with a
# cache folder of its own, each test process scanned the hundred plugins
# again (a process of its own that took more CPU than many a test case).
GST_REGISTRY="${GST_REGISTRY:-${TMPDIR:-/tmp}/vorda-test-gstreamer-registry.bin}"
export GST_REGISTRY
xvfb=
trap 'if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi; rm -rf "$dir"' EXIT
folders="$dir $dir/config $dir/data $dir/cache $dir/runtime $dir/tmp"
# shellcheck disable=SC2086
mkdir -m 700 $folders 2>/dev/null || { rm -rf "$dir"; mkdir -m 700 $folders; }
# The program's single-instance block and socket live in the temporary
# folder: programs of two tests running at once must not find each other.
TMPDIR="$dir/tmp"
XDG_CONFIG_HOME="$dir/config"
XDG_DATA_HOME="$dir/data"
# The QML engine's and the media framework's caches.
XDG_CACHE_HOME="$dir/cache"
XDG_RUNTIME_DIR="$dir/runtime"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# Mesa's software OpenGL starts a drawing thread per core in every window
# test; with a test per core running, two each draw as fast for less time.
LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
# The script engine's threshold for compiling a function to machine code,
# as the program sets it for itself (prepareScriptEngine): the tests' own
# mains make their QML engines without it.
QV4_JIT_CALL_THRESHOLD="${QV4_JIT_CALL_THRESHOLD:-1000}"
export TMPDIR XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR QT_QPA_PLATFORM LP_NUM_THREADS
export QV4_JIT_CALL_THRESHOLD
# LeakSanitizer (sanitizer builds) matches its suppressions against the first
# two frames of a leak's allocation stack, and reports a leak by them. The
# frames below those were often guesses of the frame-pointer unwinder inside
# system libraries, and for each guess it could not place in a library it
# read the process's list of libraries again: at the exit of a window test,
# more CPU than the whole test took before it. A caller's own resolution
# (e.g. resolution=0, whole stacks) stands.
case ${LSAN_OPTIONS:-} in
  *resolution=*) ;;
  *) LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}resolution=2" ;;
esac
export LSAN_OPTIONS
if [ -n "$server" ]; then
  # Xvfb takes the first free display itself and writes its number once it
  # takes connections (then closes that pipe); only local connections.
  # shellcheck disable=SC2086
  started=$(Xvfb -displayfd 3 -nolisten tcp $server 3>&1 >/dev/null 2>&1 & echo "pid$!")
  display=
  for word in $started; do
    case $word in
      pid*) xvfb=${word#pid} ;;
      *) display=":$word" ;;
    esac
  done
  if [ -z "$display" ]; then
    echo "isolated.sh: Xvfb $server did not start" >&2
    exit 1
  fi
  DISPLAY=$display
  export DISPLAY
fi
"$@"
