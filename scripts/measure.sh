#!/usr/bin/env bash
# Measures a steady panel update of the whole suite (the release preset): the instructions each
# part of the process runs per update, counted by callgrind and summed per object, and the time of
# the two benchmarks (PanelUpdate_WholeSuite, PanelUpdate_GaugesOwnWork).
#
# The figure that ships is the gauge files' own count: the instructions of the gauge modules'
# shared objects alone, which is what a simulator pays for them. Beside it: the host's share (the
# replacement host, its platform substitute and its sound library substitute), which no simulator
# runs, and the system libraries (the C and C++ libraries, the loader), with the part of those
# that the gauge files call themselves.
#
#   scripts/measure.sh                     this tree
#   scripts/measure.sh --against REV       this tree and commit REV side by side, the timings
#                                          interleaved (REV is built in build/measure/)
#   scripts/measure.sh --rounds N          timing rounds (default 3; each round runs each build's
#                                          benchmarks with 7 repetitions and takes their median)
#   scripts/measure.sh --no-time           instruction counts only
#   scripts/measure.sh --updates N         updates counted under callgrind (default 1000)
#
# Instruction counts do not depend on the machine's load; the times do: measure on a quiet machine
# and compare builds only within one run of this script.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

against=""
rounds=3
updates=1000
time=1
while [ $# -gt 0 ]; do
  case "$1" in
    --against) against="${2:?--against needs a commit}"; shift 2 ;;
    --rounds) rounds="${2:?--rounds needs a number}"; shift 2 ;;
    --updates) updates="${2:?--updates needs a number}"; shift 2 ;;
    --no-time) time=0; shift ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "usage: scripts/measure.sh [--against REV] [--rounds N] [--updates N] [--no-time]" >&2; exit 2 ;;
  esac
done
[[ "${rounds}" =~ ^[1-9][0-9]*$ ]] || { echo "measure: --rounds takes a positive number" >&2; exit 2; }
[[ "${updates}" =~ ^[1-9][0-9]*$ ]] || { echo "measure: --updates takes a positive number" >&2; exit 2; }

bash scripts/deps.sh valgrind

echo "== building this tree (release preset)" >&2
cmake --preset release >/dev/null
cmake --build --preset release --target crew_updates crew_bench >/dev/null

names=("this tree")
builds=("${root}/build/release")

if [ -n "${against}" ]; then
  rev="$(git rev-parse --short "${against}^{commit}")"
  base="${root}/build/measure/${rev}"
  echo "== building ${rev} in ${base}" >&2
  if [ ! -d "${base}/src" ]; then
    mkdir -p "${base}/src"
    git archive "${rev}" | tar -x -C "${base}/src"
  fi
  # An older tree may not have the measured program yet: it gets this tree's, which needs only
  # the suite loader every tree of the benchmarks has (bench/suite.hpp).
  if [ ! -f "${base}/src/bench/updates.cpp" ]; then
    cp bench/updates.cpp "${base}/src/bench/updates.cpp"
    printf '%s\n' 'add_executable(crew_updates updates.cpp suite.cpp)' \
      'target_link_libraries(crew_updates PRIVATE crew::sim)' \
      'add_dependencies(crew_updates crew_gauges)' >>"${base}/src/bench/CMakeLists.txt"
  fi
  cmake -S "${base}/src" -B "${base}/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCREW_BUILD_TESTS=OFF >/dev/null
  cmake --build "${base}/build" --target crew_updates crew_bench >/dev/null
  names=("${rev}" "this tree")
  builds=("${base}/build" "${root}/build/release")
fi

# Sums a callgrind profile per object. A cost line is the object's own instructions, except the
# line after a "calls=" line, which is the whole cost of that call (the callee's own instructions
# are counted in its own object as well). Prints, per update: the gauge files, the host (the
# program), the platform substitute, the sound library substitute, the system libraries, the
# system libraries' instructions in calls made from the gauge files, and everything.
sum_profile() {  # profile file, gauges folder, program, updates
  awk -v gauges="$2/" -v program="$3" -v updates="$4" '
    function group(object) {
      if (object == program) return "host"
      if (index(object, gauges) == 1) {
        name = substr(object, length(gauges) + 1)
        if (name == "libcrewplatform.so") return "platform"
        if (name == "GaugeSound.so") return "sound"
        if (name ~ /\.so$/) return "gauges"
      }
      return "system"
    }
    /^(summary|totals):/ { summary = $2; next }
    /^ob=/ { ob = group(substr($0, 4)); next }
    /^cob=/ { cob = group(substr($0, 5)); next }
    /^calls=/ { in_call = 1; if (cob == "") cob = ob; next }
    /^[0-9+*-]/ {
      if (in_call) {
        if (ob == "gauges" && cob == "system") called += $2
        in_call = 0
        cob = ""
      } else {
        own[ob] += $2
      }
      next
    }
    END {
      total = own["gauges"] + own["host"] + own["platform"] + own["sound"] + own["system"]
      # Every instruction is some object'"'"'s own: the sum is the profile'"'"'s total, or this misread it.
      if (total != summary) {
        printf "measure: the objects sum to %.0f instructions, the profile says %.0f\n", total, summary > "/dev/stderr"
        exit 1
      }
      printf "%.0f %.0f %.0f %.0f %.0f %.0f %.0f\n", own["gauges"] / updates, own["host"] / updates,
        own["platform"] / updates, own["sound"] / updates, own["system"] / updates, called / updates,
        total / updates
    }' "$1"
}

work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT

printf '\nInstructions per steady update (callgrind, %s updates, summed per object)\n\n' "${updates}"
printf '| build | update | gauge files | host | platform | sound library | host'"'"'s share | system (from gauges) | all |\n'
printf '|---|---|---|---|---|---|---|---|---|\n'
for i in "${!builds[@]}"; do
  build="${builds[$i]}"
  for mode in recording own; do
    args=()
    label="recording (WholeSuite)"
    if [ "${mode}" = own ]; then
      args=(--own)
      label="recording nothing (GaugesOwnWork)"
    fi
    profile="${work}/${i}-${mode}.out"
    (cd "${work}" && valgrind --tool=callgrind --callgrind-out-file="${profile}" --collect-atstart=no \
      --toggle-collect=crew_measured_updates --compress-strings=no --compress-pos=no \
      "${build}/bench/crew_updates" "${args[@]}" "${updates}" >/dev/null 2>"${work}/valgrind.log") ||
      { cat "${work}/valgrind.log" >&2; exit 1; }
    sums="$(sum_profile "${profile}" "$(realpath "${build}/gauges")" "$(realpath "${build}/bench/crew_updates")" \
      "${updates}")"
    read -r g h p s sys called all <<<"${sums}"
    printf '| %s | %s | %s | %s | %s | %s | %s | %s (%s) | %s |\n' "${names[$i]}" "${label}" "${g}" "${h}" "${p}" \
      "${s}" "$((h + p + s))" "${sys}" "${called}" "${all}"
  done
done
cat <<'EOF'

gauge files: the gauge modules' own instructions, the figure a simulator pays. host's share: the
replacement host (host), its platform substitute (platform) and its sound library substitute.
system: the C and C++ libraries and the loader, and in brackets the part the gauge files call.
EOF

[ "${time}" = 1 ] || exit 0

printf '\nTime per update (CPU time, median of 7 repetitions; one line per round, builds interleaved)\n\n'
printf '| round | build | PanelUpdate_WholeSuite | PanelUpdate_GaugesOwnWork | heap allocations per update |\n'
printf '|---|---|---|---|---|\n'
for round in $(seq 1 "${rounds}"); do
  for i in "${!builds[@]}"; do
    "${builds[$i]}/bench/crew_bench" --benchmark_repetitions=7 --benchmark_report_aggregates_only=true \
      >"${work}/bench.txt" 2>/dev/null
    # The median lines: name, time, unit, CPU time, unit, iterations, counters.
    awk -v round="${round}" -v name="${names[$i]}" '
      $1 ~ /_median$/ {
        t = $4; u = $5
        if (u == "ns") t = t / 1000; else if (u == "ms") t = t * 1000
        n = $1; sub(/_median$/, "", n)
        cpu[n] = sprintf("%.3f µs", t)
        for (k = 6; k <= NF; ++k) if ($k ~ /^allocs_per_update=/) { a = $k; sub(/^allocs_per_update=/, "", a); allocs = allocs (allocs == "" ? "" : " / ") a }
      }
      END {
        printf "| %s | %s | %s | %s | %s |\n", round, name, cpu["PanelUpdate_WholeSuite"],
          cpu["PanelUpdate_GaugesOwnWork"], allocs
      }' "${work}/bench.txt"
  done
done
