#!/usr/bin/env bash
# Start-up of VordaChat against nheko (another Qt/QML desktop chat client)
# on one Xvfb display inside a network namespace with loopback only:
# 5 alternating runs of each, every run with fresh XDG folders; per run the
# time from exec to the first mapped window and to its first painted frame,
# and the PSS of the process tree 2 s later; then medians and the ratios
# ours/nheko. Run by scripts/bench
# (as root, after building VordaChat and vorda-peer and installing nheko):
#   unshare -n tools/startup_bench.sh PROBE VORDACHAT VORDA_PEER
set -euo pipefail
probe=$1 vordachat=$2 peer=$3
runs=5

ip link set lo up
work=$(mktemp -d /tmp/vorda-startup-XXXXXX)
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
"$peer" --cert "$work/peer-ca.pem" >"$work/peer.ports" 2>/dev/null &
peer_pid=$!
trap 'kill $xvfb $peer_pid 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  grep -q '^storage ' "$work/peer.ports" 2>/dev/null && [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done
port() { awk -v name="$1" '$1 == name { print $2 }' "$work/peer.ports"; }
export DISPLAY=$display
export VORDA_SERVER="127.0.0.1:$(port https)" VORDA_OSS="127.0.0.1:$(port https)" VORDA_CA="$work/peer-ca.pem"

run_one() {  # name program...
  local name=$1; shift
  local home
  home=$(mktemp -d "$work/$name-XXXXXX")
  mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
  chmod 700 "$home/runtime"
  local result
  result=$(HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home/runtime" "$probe" "$@" 2>>"$work/probe.log")
  echo "$name $result" | tee -a "$work/results"
}

for i in $(seq "$runs"); do
  run_one vordachat "$vordachat"
  run_one nheko nheko
done

median() {  # name field
  awk -v name="$1" -v field="$2" '$1 == name { for (i = 2; i <= NF; i++) { split($i, kv, "="); if (kv[1] == field) print kv[2] } }' \
    "$work/results" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ours_ms=$(median vordachat window_ms) ref_ms=$(median nheko window_ms)
ours_frame=$(median vordachat frame_ms) ref_frame=$(median nheko frame_ms)
ours_kib=$(median vordachat pss_kib) ref_kib=$(median nheko pss_kib)
echo
echo "Start-up, medians of $runs alternating runs (Xvfb, fresh XDG folders, loopback only):"
echo "  exec to first window: VordaChat ${ours_ms} ms, nheko ${ref_ms} ms, ratio $(awk -v a="$ours_ms" -v b="$ref_ms" 'BEGIN { printf "%.2f", a / b }')"
echo "  exec to first frame:  VordaChat ${ours_frame} ms, nheko ${ref_frame} ms, ratio $(awk -v a="$ours_frame" -v b="$ref_frame" 'BEGIN { printf "%.2f", a / b }')"
echo "  PSS 2 s later:        VordaChat ${ours_kib} KiB, nheko ${ref_kib} KiB, ratio $(awk -v a="$ours_kib" -v b="$ref_kib" 'BEGIN { printf "%.2f", a / b }')"
echo "  load: $(uptime)"
echo "  (target: the first frame's and the PSS ratios at most 0.5)"
