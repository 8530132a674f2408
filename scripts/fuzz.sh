#!/usr/bin/env bash
# Builds the libFuzzer targets of the readers of outside text (the fuzz preset: clang with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each over a seed corpus: the scenario
# reader over tests/scenarios/ and the flight, the panel-configuration reader over host/panel.cfg
# and the installation examples, the practice check's trace reader over the default day's trace.
# Each target also checks that every refusal names file and line.
#
#   scripts/fuzz.sh                        CI: a fixed 100000 inputs per reader, fixed seed, fresh corpus
#   scripts/fuzz.sh --seconds 3600 -j 2    a long run: an hour per reader, two processes each; the
#                                          corpus grows in build/fuzz/corpus/ and is kept between runs
#
# A finding stops the run with a non-zero status; its input is in build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh clang libclang-rt-14-dev

runs=100000
seconds=0
jobs=1
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    -j|--jobs) jobs="$2"; shift 2 ;;
    *) echo "usage: scripts/fuzz.sh [--runs N | --seconds S] [-j JOBS]" >&2; exit 2 ;;
  esac
done

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

build=build/fuzz
mkdir -p "$build/findings"
# Seeds: the files as they are, one directory per reader.
rm -rf "$build/seeds"
mkdir -p "$build/seeds/scenario" "$build/seeds/panel_config" "$build/seeds/practice"
find tests/scenarios scenarios -name '*.toml' -exec cp --backup=numbered -t "$build/seeds/scenario" {} +
cp host/panel.cfg "$build/seeds/panel_config/"
if compgen -G "docs/install/*" >/dev/null; then cp docs/install/* "$build/seeds/panel_config/"; fi
# The default day's trace, in slices of whole lines within the inputs' length.
split -C 8000 -d -a 4 tests/crewsim/golden/default-flight.jsonl "$build/seeds/practice/day-"

# Both readers at once, each in its own process (or -j of them).
pids=()
corpora=()
for reader in scenario panel_config practice; do
  if [ "$seconds" -gt 0 ]; then
    corpus="$build/corpus/$reader"
    limit=(-max_total_time="$seconds")
  else
    corpus="$build/corpus-ci/$reader"
    rm -rf "$corpus"
    limit=(-runs="$runs" -seed=1)
  fi
  mkdir -p "$corpus"
  corpora+=("$corpus")
  fork=()
  if [ "$jobs" -gt 1 ]; then fork=(-fork="$jobs"); fi
  echo "== fuzz_${reader}: ${limit[*]} ${fork[*]}"
  "$build/fuzz_${reader}" "${limit[@]}" "${fork[@]}" -dict="tests/fuzz/${reader}.dict" -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$build/findings/${reader}-" "$corpus" "$build/seeds/$reader" \
    >"$build/$reader.log" 2>&1 &
  pids+=($!)
done

status=0
i=0
for reader in scenario panel_config practice; do
  log="$build/$reader.log"
  if ! wait "${pids[$i]}"; then
    tail -n 40 "$log" >&2
    echo "fuzz_${reader}: FINDING (input in $build/findings/, log in $log)" >&2
    status=1
  else
    # The figures of the run: inputs tried and corpus size. A single process prints its count in its
    # final statistics; with -fork the parent's last progress line ("#N: ...") has the jobs' total.
    tried=$(grep -E '^stat::number_of_executed_units' "$log" | tail -n 1 | awk '{print $2}')
    [ -n "$tried" ] || tried=$(grep -E '^#[0-9]+:' "$log" | tail -n 1 | sed -E 's/^#([0-9]+):.*/\1/')
    echo "fuzz_${reader}: ${tried:-an unknown number of} inputs," \
      "corpus $(find "${corpora[$i]}" -type f | wc -l) files, no findings"
  fi
  i=$((i + 1))
done
exit "$status"
