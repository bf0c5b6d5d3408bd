#!/usr/bin/env bash
# Idle wake-ups and CPU of two VordaChat builds side by side in one run
# (BEFORE and AFTER, programs of the test build type). Each has a fresh home,
# a demo service of its own on loopback (so both sign in to the same
# showcase account) and an Xvfb display of its own with no window manager,
# its window the only one there. Both are driven alike with xdotool, as a
# person would, and left alone in each state for SECONDS:
#   login-qr     the login window as it opens (the QR code view)
#   login-phone  the phone form, switched to by a click, its number input focused
#   list         signed in (the QR code confirmed by the service), the
#                conversation list
#   chat         the first conversation (a group) opened, a click in its
#                input, the pointer moved off the window
#   chat-drawer  the same after its settings drawer was opened and closed
# A wake-up is a voluntary context switch of any thread of the process
# (/proc/PID/task/*/status); CPU is the process's user and system time over
# the same wall-clock span. Prints one line per state and program
# ("<state> <program> wakeups_per_s=N cpu_percent=N"), the ratios
# AFTER/BEFORE, the per-thread wake-ups of the busiest threads and the load.
#
#   tools/idle_bench.sh BEFORE AFTER VORDA_PEER [SECONDS]   (default 30)
set -euo pipefail
before=$1 after=$2 peer=$3 secs=${4:-30}
command -v xdotool >/dev/null || { echo "idle_bench: needs xdotool" >&2; exit 2; }

work=$(mktemp -d /tmp/vorda-idle-XXXXXX)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
first=$((150 + RANDOM % 100))
phone=13800138000  # the demo account with the showcase's conversations

start_program() {  # name binary display -> pid in started, HTTP port in http_port
  local home=$work/$1 display=$3 ph ps pi pt pst
  read -r ph ps pi pt pst < <(python3 -c 'import socket
s=[socket.socket() for _ in range(5)]
[x.bind(("127.0.0.1",0)) for x in s]
print(*[x.getsockname()[1] for x in s])')
  "$peer" --cert "$work/$1-ca.pem" --state "$work/$1-service" --http-port "$ph" --https-port "$ps" \
    --im-port "$pi" --tracker-port "$pt" --storage-port "$pst" >"$work/$1-service.log" 2>&1 &
  pids+=($!)
  Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    grep -q '^state ' "$work/$1-service.log" 2>/dev/null && [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
  done
  mkdir -p "$home/.config/Vorda" "$home/tmp" "$home/runtime"
  chmod 700 "$home/runtime"
  printf '[General]\nCurrentLanguage=0\n' >"$home/.config/Vorda/Vorda Chat.conf"
  env DISPLAY="$display" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp" \
    VORDA_SERVER="127.0.0.1:$ph" VORDA_OSS="127.0.0.1:$ps" VORDA_CA="$work/$1-ca.pem" \
    VORDA_PRO_HOST="127.0.0.1:$ps/demo/exchange/" "$2" >"$work/$1.log" 2>&1 &
  started=$! http_port=$ph
  pids+=("$started")
}

# The user plus system clock ticks of a process.
ticks() { awk '{ print $14 + $15 }' /proc/"$1"/stat; }
# "tid comm switches" per thread, to tell which threads wake.
threads() {
  for t in /proc/"$1"/task/*; do
    printf '%s %s %s\n' "${t##*/}" "$(tr ' ' _ <"$t/comm")" "$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$t/status")"
  done 2>/dev/null | sort
}
# "tid comm wake-ups/s" of the threads alive at the end of a span, from the
# snapshots at its start and end: a thread started meanwhile counts whole, one
# that ended meanwhile takes its earlier switches with it, not from the total.
per_thread() {  # start end
  join -a 2 -e 0 -o 2.1,2.2,1.3,2.3 "$1" "$2" |
    awk -v secs="$secs" '{ printf "%s %s %.1f\n", $1, $2, ($4 - $3) / secs }'
}

hz=$(getconf CLK_TCK)
# Measures both programs over the same span; prints a line each and the ratio.
measure() {  # state
  local tb ta side
  tb=$(ticks "$pid_before") ta=$(ticks "$pid_after")
  threads "$pid_before" >"$work/tb0"; threads "$pid_after" >"$work/ta0"
  sleep "$secs"
  tb="$tb $(ticks "$pid_before")" ta="$ta $(ticks "$pid_after")"
  threads "$pid_before" >"$work/tb1"; threads "$pid_after" >"$work/ta1"
  for side in b a; do per_thread "$work/t${side}0" "$work/t${side}1" >"$work/t${side}"; done
  awk -v state="$1" -v secs="$secs" -v hz="$hz" -v tb="$tb" -v ta="$ta" -v fb="$work/tb" -v fa="$work/ta" 'BEGIN {
    while ((getline line < fb) > 0) { split(line, f); bw += f[3] }
    while ((getline line < fa) > 0) { split(line, f); aw += f[3] }
    split(tb, x); bc = 100 * (x[2] - x[1]) / hz / secs
    split(ta, x); ac = 100 * (x[2] - x[1]) / hz / secs
    printf "%s before wakeups_per_s=%.1f cpu_percent=%.2f\n", state, bw, bc
    printf "%s after wakeups_per_s=%.1f cpu_percent=%.2f\n", state, aw, ac
    printf "  ratio after/before: wake-ups %.3f, CPU %s\n", (bw > 0 ? aw / bw : 0), (bc > 0 ? sprintf("%.3f", ac / bc) : "-")
  }'
  for side in b a; do
    [ $side = b ] && echo "  busiest threads before (wake-ups/s):" || echo "  busiest threads after (wake-ups/s):"
    awk '$3 > 0 { printf "    %-16s %7s %6.1f\n", $2, $1, $3 }' "$work/t${side}" | sort -k3 -nr | head -6
  done
}

# The program's shown window on its display, waiting up to 30 s for one
# whose width differs from the given one ("" takes any).
window() {  # display pid [not-width] -> window id
  local wid w
  for _ in $(seq 300); do
    wid=$(DISPLAY=$1 xdotool search --onlyvisible --pid "$2" 2>/dev/null | tail -n 1) || true
    # A window that has gone meanwhile has no width.
    w=$([ -n "$wid" ] && width_of "$1" "$wid" 2>/dev/null) || true
    [ -n "$w" ] && { [ -z "${3:-}" ] || [ "$w" != "$3" ]; } && { echo "$wid"; return; }
    sleep 0.1
  done
  echo "idle_bench: no window of $2 on $1" >&2
  return 1
}
width_of() { DISPLAY=$1 xdotool getwindowgeometry --shell "$2" | awk -F= '/^WIDTH/ { print $2 }'; }
# Clicks at a point of a window, then leaves the pointer in the screen's
# corner, where no window of the program lies.
click() {  # display window x y
  DISPLAY=$1 xdotool mousemove --window "$2" "$3" "$4" click 1 mousemove 1365 767
}
# Applies one action to both programs: the function, given the display and
# window of each before the other arguments.
both() {
  "$1" ":$first" "$win_before" "${@:2}"
  "$1" ":$((first + 1))" "$win_after" "${@:2}"
}

start_program before "$before" ":$first"; pid_before=$started http_before=$http_port
start_program after "$after" ":$((first + 1))"; pid_after=$started http_after=$http_port
win_before=$(window ":$first" "$pid_before") win_after=$(window ":$((first + 1))" "$pid_after")
login_width=$(width_of ":$first" "$win_before")
sleep 8  # both login windows drawn and settled
measure login-qr

# The phone form: the switch in the panel's lower right corner.
both click 598 415
sleep 3
measure login-phone

# Signs both in: each service confirms the QR code its program polls for.
for port in "$http_before" "$http_after"; do
  curl -s "http://127.0.0.1:$port/demo/scan?phone=$phone" >/dev/null
done
win_before=$(window ":$first" "$pid_before" "$login_width")
win_after=$(window ":$((first + 1))" "$pid_after" "$login_width")
sleep 15  # the sign-in's synchronisation over
measure list

# The first conversation of the list, then its input.
both click 200 86
sleep 3
both click 600 500
sleep 3
measure chat

# The group's settings drawer: the title bar's button opens it, a second
# click closes it; then the input again.
both click 875 27
sleep 3
both click 875 27
sleep 2
both click 600 500
sleep 3
measure chat-drawer
echo "  load: $(uptime)"
