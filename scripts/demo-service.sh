# How ./scripts/run finds the demo service or starts one; sourced by
# scripts/run and by the test of two runs in a row. Run from the checkout.
#
# The service listens on fixed ports on 127.0.0.1 unless these give others:
# VORDA_DEMO_HTTP_PORT, VORDA_DEMO_HTTPS_PORT, VORDA_DEMO_IM_PORT,
# VORDA_DEMO_TRACKER_PORT, VORDA_DEMO_STORAGE_PORT. VORDA_DEMO_DIR is the
# build folder holding vorda-peer (build/demo), VORDA_DEMO_FILES where its
# CA certificate and log go (the build folder), VORDA_DEMO_STATE its state
# folder (vorda-peer's own default when not given).

dir=${VORDA_DEMO_DIR:-build/demo}
files=${VORDA_DEMO_FILES:-$dir}
http_port=${VORDA_DEMO_HTTP_PORT:-27080}
https_port=${VORDA_DEMO_HTTPS_PORT:-27443}
im_port=${VORDA_DEMO_IM_PORT:-27090}
tracker_port=${VORDA_DEMO_TRACKER_PORT:-27022}
storage_port=${VORDA_DEMO_STORAGE_PORT:-27023}
cert="$files/vorda-peer-ca.pem"
peer_pid=

# One HTTP GET on the service's port; its body on stdout, false without one.
service_get() {
  { exec 3<>"/dev/tcp/127.0.0.1/$http_port"; } 2>/dev/null ||
    { echo "no demo service answers on 127.0.0.1:$http_port" >&2; return 1; }
  printf 'GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' "$1" >&3
  local reply
  reply=$(cat <&3) || true
  exec 3<&-
  [[ "$reply" == "HTTP/1.1 200"* ]] || { printf '%s\n' "${reply#*$'\r\n\r\n'}" >&2; return 1; }
  printf '%s\n' "${reply#*$'\r\n\r\n'}"
}

# Uses the service already answering on the HTTP port (with its certificate
# at hand), or starts vorda-peer in the background and waits until it
# listens: then its pid is in peer_pid. Says which on stdout.
service_up() {
  if [ "$(service_get /demo/ping 2>/dev/null)" = vorda-peer ] && [ -f "$cert" ]; then
    echo "Using the demo service already running on 127.0.0.1:$http_port."
    return
  fi
  local log="$files/vorda-peer.log"
  local state=()
  [ -z "${VORDA_DEMO_STATE:-}" ] || state=(--state "$VORDA_DEMO_STATE")
  "$dir/tests/peer/vorda-peer" --cert "$cert" --http-port "$http_port" --https-port "$https_port" \
    --im-port "$im_port" --tracker-port "$tracker_port" --storage-port "$storage_port" "${state[@]}" \
    </dev/null >"$log" 2>&1 &
  peer_pid=$!
  for _ in $(seq 100); do
    grep -q '^state ' "$log" 2>/dev/null && break
    kill -0 "$peer_pid" 2>/dev/null || { cat "$log" >&2; echo "vorda-peer did not start" >&2; return 1; }
    sleep 0.1
  done
  grep -q '^state ' "$log" || { echo "vorda-peer did not start in 10 s" >&2; return 1; }
  echo "vorda-peer (pid $peer_pid) listens on 127.0.0.1: http $http_port, https $https_port; $(grep '^state ' "$log")"
}

# How many VordaChat processes use the service on the HTTP port: those whose
# VORDA_SERVER names it (programs of other runs, or started by hand).
service_users() {
  local n=0 p name
  for p in /proc/[0-9]*; do
    { read -r name <"$p/comm"; } 2>/dev/null || continue
    [ "$name" = VordaChat ] || continue
    tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qx "VORDA_SERVER=127.0.0.1:$http_port" && n=$((n + 1))
  done
  echo "$n"
}

# At the end of a run: stops the service that service_up started (peer_pid),
# unless another program still uses it. Its last line says which.
service_down() {
  [ -n "$peer_pid" ] || return 0
  local users
  users=$(service_users)
  if [ "$users" -gt 0 ]; then
    echo "The demo service (pid $peer_pid) keeps running: $users other program(s) still use it; stop it with: kill $peer_pid"
    return 0
  fi
  kill "$peer_pid" 2>/dev/null || true
  wait "$peer_pid" 2>/dev/null || true
  echo "Stopped the demo service (pid $peer_pid) that this run started."
}
