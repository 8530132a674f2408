#!/usr/bin/env bash
# The randomized soak of the whole suite through the host's C++ API (tests/soak/soak.cpp), built
# with the asan preset so that any AddressSanitizer or UndefinedBehaviorSanitizer report stops it.
# Several processes run side by side, each on its own seed; every seed replays exactly.
#
#   scripts/soak.sh                                  CI: seeds 1 to 4, 25000 updates each
#   scripts/soak.sh --seed 1000 -j 4 --updates 2600000
#                                                    a long soak: seeds 1000 to 1003 in four processes,
#                                                    2.6 million updates each (about 20 minutes)
#
# A finding stops its process with a non-zero status and the replay command; logs are in
# build/asan/soak/.
set -euo pipefail
cd "$(dirname "$0")/.."

seed=1
jobs=4
updates=25000
while [ $# -gt 0 ]; do
  case "$1" in
    --seed) seed="$2"; shift 2 ;;
    --updates) updates="$2"; shift 2 ;;
    -j|--jobs) jobs="$2"; shift 2 ;;
    *) echo "usage: scripts/soak.sh [--seed FIRST] [-j PROCESSES] [--updates PER_PROCESS]" >&2; exit 2 ;;
  esac
done

cmake --preset asan >/dev/null
cmake --build --preset asan --target crew_soak
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The run keeps its own copy of the gauges, so that a rebuild meanwhile changes nothing under it.
logs=build/asan/soak
run="$logs/run-$$"
rm -rf "$run"
mkdir -p "$run"
cp -r build/asan/gauges "$run/gauges"
cp build/asan/crew_soak "$run/"
pids=()
for ((i = 0; i < jobs; ++i)); do
  s=$((seed + i))
  "$run/crew_soak" --gauges "$run/gauges" --seed "$s" --updates "$updates" >"$logs/seed-$s.log" 2>&1 &
  pids+=($!)
done
status=0
for ((i = 0; i < jobs; ++i)); do
  s=$((seed + i))
  if wait "${pids[$i]}"; then
    cat "$logs/seed-$s.log"
  else
    echo "== seed $s: FINDING" >&2
    tail -n 60 "$logs/seed-$s.log" >&2
    status=1
  fi
done
rm -rf "$run"
exit "$status"
