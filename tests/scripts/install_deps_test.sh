#!/usr/bin/env bash
# Runs scripts/install-deps (the file given as $1) with stand-ins for
# dpkg-query, apt-get, sudo and id as the only commands on PATH, and checks
# what it asks apt-get for: nothing when every package is installed, and
# exactly the missing ones (after an update) when some are, through sudo only
# for a user other than root. The stand-in dpkg-query writes its answers in
# the format it is given, as dpkg-query does, so a format the script cannot
# read shows as packages it believes missing.
set -euo pipefail
script=${1:?usage: install_deps_test.sh PATH_TO_INSTALL_DEPS}
bash_program=$(command -v bash)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir "$bin"

# dpkg-query -W -f=FORMAT NAME...: each name's line in FORMAT. Names in
# $NOT_INSTALLED are known but not installed, those in $REMOVED have only
# their configuration left, those in $UNKNOWN are unknown to dpkg: no line,
# a complaint and exit status 1, as dpkg-query gives them.
cat > "$bin/dpkg-query" <<EOF
#!$bash_program
echo query >> "$work/queries"
format='\${binary:Package}\t\${Status}\n'
rc=0
for arg in "\$@"; do
  case "\$arg" in
    -W|--show) ;;
    -f=*|--showformat=*) format=\${arg#*=} ;;
    -*) echo "dpkg-query stand-in: unexpected option \$arg" >&2; exit 2 ;;
    *)
      echo "\$arg" >> "$work/asked"
      case " \${UNKNOWN:-} " in *" \$arg "*)
        echo "dpkg-query: no packages found matching \$arg" >&2; rc=1; continue ;;
      esac
      status="install ok installed"
      case " \${NOT_INSTALLED:-} " in *" \$arg "*) status="unknown ok not-installed" ;; esac
      case " \${REMOVED:-} " in *" \$arg "*) status="deinstall ok config-files" ;; esac
      line=\${format//'\${Package}'/\$arg}
      line=\${line//'\${Status}'/\$status}
      printf '%b' "\$line" ;;
  esac
done
exit \$rc
EOF
cat > "$bin/apt-get" <<EOF
#!$bash_program
echo "\${AS_ROOT:+sudo }apt-get \$*" >> "$work/calls"
EOF
cat > "$bin/sudo" <<EOF
#!$bash_program
AS_ROOT=1 exec "\$@"
EOF
cat > "$bin/id" <<EOF
#!$bash_program
[ "\$1" = -u ] && echo "\$UID_SEEN"
EOF
chmod +x "$bin"/*

# Runs the script as user uid with the stand-ins; its apt-get calls are left
# in $work/calls, one line per query in $work/queries and the names asked
# about in $work/asked.
run() {
  rm -f "$work/calls" "$work/queries" "$work/asked"
  : > "$work/calls"
  if ! env -i PATH="$bin" UID_SEEN="$1" NOT_INSTALLED="${NOT_INSTALLED:-}" REMOVED="${REMOVED:-}" \
      UNKNOWN="${UNKNOWN:-}" "$bash_program" "$script" > "$work/out" 2>&1; then
    echo "install-deps failed:"; cat "$work/out"; return 1
  fi
}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Every package it checks, in its order, from one query.
run 0
[ "$(wc -l < "$work/queries")" -eq 1 ] || fail "one query for all packages, not $(wc -l < "$work/queries")"
mapfile -t packages < "$work/asked"
[ "${#packages[@]}" -gt 3 ] || { echo "FAIL: too few packages queried: ${packages[*]}"; exit 1; }

for uid in 0 1000; do
  NOT_INSTALLED="" REMOVED="" UNKNOWN="" run "$uid"
  [ ! -s "$work/calls" ] || fail "uid $uid, everything installed: apt-get was called: $(cat "$work/calls")"
done

# One package of each kind that is missing: the first, one in the middle and
# the last.
first=${packages[0]} middle=${packages[$(( ${#packages[@]} / 2 ))]} last=${packages[-1]}
for uid in 0 1000; do
  prefix=""
  [ "$uid" -eq 0 ] || prefix="sudo "
  NOT_INSTALLED="$first" UNKNOWN="$middle" REMOVED="$last" run "$uid"
  expected="${prefix}apt-get update -q"
  expected+=$'\n'"${prefix}apt-get install -y -q --no-install-recommends $first $middle $last"
  [ "$(cat "$work/calls")" = "$expected" ] ||
    fail "uid $uid, $first $middle $last missing: expected"$'\n'"$expected"$'\n'"got"$'\n'"$(cat "$work/calls")"
done

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "install-deps installs nothing when all ${#packages[@]} packages are there, and exactly the missing ones"
