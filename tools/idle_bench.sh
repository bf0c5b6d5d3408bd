#!/usr/bin/env bash
# Idle wake-ups and CPU of two VordaChat builds side by side in one run
# (BEFORE and AFTER, programs of the test build type), each with a fresh
# home on an Xvfb display of its own (its window the only one there, as a
# person's would be) against one demo service on loopback: first at
# the login window, then signed in (each by a confirmed QR code) and left
# alone. A wake-up is a voluntary context switch of any thread of the
# process (/proc/PID/task/*/status); CPU is the process's user and system
# time over the same wall-clock span. Prints both, the per-thread wake-ups
# of the busiest threads, and the ratios AFTER/BEFORE.
#
#   tools/idle_bench.sh BEFORE AFTER VORDA_PEER [SECONDS]   (default 30)
set -euo pipefail
before=$1 after=$2 peer=$3 secs=${4:-30}

work=$(mktemp -d /tmp/vorda-idle-XXXXXX)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
read -r ph ps pi pt pst < <(python3 -c 'import socket
s=[socket.socket() for _ in range(5)]
[x.bind(("127.0.0.1",0)) for x in s]
print(*[x.getsockname()[1] for x in s])')
"$peer" --cert "$work/ca.pem" --state "$work/service" --http-port "$ph" --https-port "$ps" \
  --im-port "$pi" --tracker-port "$pt" --storage-port "$pst" >"$work/service.log" 2>&1 &
pids+=($!)
first=$((150 + RANDOM % 100))
for display in ":$first" ":$((first + 1))"; do
  Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
done
for _ in $(seq 100); do
  grep -q '^state ' "$work/service.log" 2>/dev/null && [ -e "/tmp/.X11-unix/X$((first + 1))" ] && break
  sleep 0.1
done

start_program() {  # name binary display -> pid in started
  local home=$work/$1 display=$3
  mkdir -p "$home/.config/Vorda" "$home/tmp" "$home/runtime"
  chmod 700 "$home/runtime"
  printf '[General]\nCurrentLanguage=0\n' >"$home/.config/Vorda/Vorda Chat.conf"
  env DISPLAY="$display" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp" \
    VORDA_SERVER="127.0.0.1:$ph" VORDA_OSS="127.0.0.1:$ps" VORDA_CA="$work/ca.pem" \
    VORDA_PRO_HOST="127.0.0.1:$ps/demo/exchange/" "$2" >"$work/$1.log" 2>&1 &
  started=$!
  pids+=("$started")
}

# "switches ticks" of a process now: voluntary switches of all its threads,
# user plus system clock ticks.
sample() {
  local total=0 n
  for f in /proc/"$1"/task/*/status; do
    n=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$f" 2>/dev/null) && total=$((total + ${n:-0}))
  done
  echo "$total $(awk '{ print $14 + $15 }' /proc/"$1"/stat)"
}
# "tid comm switches" per thread, to tell which threads wake.
threads() {
  for t in /proc/"$1"/task/*; do
    printf '%s %s %s\n' "${t##*/}" "$(tr ' ' _ <"$t/comm")" "$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$t/status")"
  done 2>/dev/null | sort
}

hz=$(getconf CLK_TCK)
# Measures both programs over the same span; prints one line each and the ratio.
measure() {  # label
  local b0 a0 b1 a1
  b0=$(sample "$pid_before") a0=$(sample "$pid_after")
  threads "$pid_before" >"$work/tb0"; threads "$pid_after" >"$work/ta0"
  sleep "$secs"
  b1=$(sample "$pid_before") a1=$(sample "$pid_after")
  threads "$pid_before" >"$work/tb1"; threads "$pid_after" >"$work/ta1"
  awk -v label="$1" -v secs="$secs" -v hz="$hz" -v b0="$b0" -v b1="$b1" -v a0="$a0" -v a1="$a1" 'BEGIN {
    split(b0, x); split(b1, y); bw = (y[1] - x[1]) / secs; bc = 100 * (y[2] - x[2]) / hz / secs
    split(a0, x); split(a1, y); aw = (y[1] - x[1]) / secs; ac = 100 * (y[2] - x[2]) / hz / secs
    printf "%s over %d s:\n", label, secs
    printf "  before: %7.1f wake-ups/s  %5.2f%% CPU\n", bw, bc
    printf "  after:  %7.1f wake-ups/s  %5.2f%% CPU\n", aw, ac
    printf "  ratio after/before: wake-ups %.3f, CPU %s\n", (bw > 0 ? aw / bw : 0), (bc > 0 ? sprintf("%.3f", ac / bc) : "-")
  }'
  for side in b a; do
    [ $side = b ] && echo "  busiest threads before (wake-ups/s):" || echo "  busiest threads after (wake-ups/s):"
    join "$work/t${side}0" "$work/t${side}1" |
      awk -v secs="$secs" '{ d = ($5 - $3) / secs; if (d > 0) printf "    %-16s %7s %6.1f\n", $2, $1, d }' |
      sort -k3 -nr | head -6
  done
}

start_program before "$before" ":$first"; pid_before=$started
start_program after "$after" ":$((first + 1))"; pid_after=$started
sleep 8  # both login windows drawn and settled
measure "At the login window"

# Signs in the program that polls next with the account of this phone, then
# waits until one more account database exists.
signed_in() { find "$work/before" "$work/after" -name VordaChat.db 2>/dev/null | wc -l; }
for phone in 13800138001 13800138002; do
  have=$(signed_in)
  curl -s "http://127.0.0.1:$ph/demo/scan?phone=$phone" >/dev/null
  for _ in $(seq 300); do [ "$(signed_in)" -gt "$have" ] && break; sleep 0.1; done
done
sleep 15  # the sign-in's synchronisation over
measure "Signed in and idle"
echo "  load: $(uptime)"
