#!/usr/bin/env bash
# Runs the Windows test host (build/win32/crewsim.exe, the gauge files and GaugeSound.dll) under
# Wine on every scenario file under tests/scenarios/ and on the default flight, and compares each
# run with the Linux host's (build/dev/crewsim) on the same file: the whole trace byte for byte,
# the transcript, the messages and the exit code. Any difference is a fault of one of the two
# platform layers. Needs the dev and win32 presets built, and Wine with wine32
# (scripts/wine-deps.sh installs it).
#
# A 32-bit program under a Wine without wine32 exits 0 and prints nothing, so every run's closing
# line ("passed: ..." and the like) must be there and match, not only the exit code; the script
# itself ends with "wine-test: N runs identical" only when all of them were.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

linux="${root}/build/dev/crewsim"
windows="${root}/build/win32/crewsim.exe"
[ -x "${linux}" ] || { echo "wine-test: ${linux} is missing (cmake --build --preset dev)" >&2; exit 2; }
[ -f "${windows}" ] || { echo "wine-test: ${windows} is missing (cmake --build --preset win32)" >&2; exit 2; }
command -v wine >/dev/null || { echo "wine-test: no wine (scripts/wine-deps.sh)" >&2; exit 2; }

work="${root}/build/wine-test"
rm -rf "${work}"
mkdir -p "${work}"

# A 32-bit prefix of our own, with the null graphics driver (no display needed) and no crash
# dialog (a crash prints a backtrace and exits instead of waiting).
export WINEPREFIX="${work}/prefix" WINEARCH=win32 WINEDLLOVERRIDES="winemenubuilder.exe=d"
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wineserver -w
wineserver -p  # stays up between the runs, so each starts in a fraction of a second
trap 'wineserver -k 2>/dev/null || true' EXIT

# Wine's own chatter on stderr; what is left is the program's.
wine_noise='^[0-9a-f]{4}:(err|fixme|warn):|^wine: |nodrv_CreateWindow|explorer process failed|tray window'

failed=0
runs=0
# A scenario takes seconds under Wine; the default flight, the whole day of two legs (160,000
# updates), ten to twenty-five minutes on a busy machine, so it has a limit of its own.
limit=300
compare() {  # name, then the command's arguments (the same for both hosts)
    local name="$1"
    shift
    local dir="${work}/runs/${name}"
    mkdir -p "${dir}/linux" "${dir}/windows"
    local lrc=0 wrc=0
    # Each host in a folder of its own: the settings file a scenario gives is written there.
    (cd "${dir}/linux" && "${linux}" "$@" --trace trace.jsonl >out.txt 2>err.txt) || lrc=$?
    (cd "${dir}/windows" && timeout "${limit}" wine "${windows}" "$@" --trace trace.jsonl >out.raw 2>err.raw) || wrc=$?
    tr -d '\r' <"${dir}/windows/out.raw" >"${dir}/windows/out.txt"
    tr -d '\r' <"${dir}/windows/err.raw" | grep -Ev "${wine_noise}" >"${dir}/windows/err.txt" || true
    runs=$((runs + 1))
    local why=""
    [ "${lrc}" = "${wrc}" ] || why="exit code ${wrc} under Wine, ${lrc} on Linux"
    local closing
    # The last line the program printed: its summary, or for a bad scenario the reason.
    closing="$(tail -n 1 "${dir}/windows/out.txt")"
    [ -n "${closing}" ] || closing="$(tail -n 1 "${dir}/windows/err.txt")"
    [ -n "${closing}" ] || why="${why:+${why}; }no closing line under Wine (is wine32 installed?)"
    cmp -s "${dir}/linux/out.txt" "${dir}/windows/out.txt" || why="${why:+${why}; }transcripts differ"
    cmp -s "${dir}/linux/err.txt" "${dir}/windows/err.txt" || why="${why:+${why}; }messages differ"
    if [ ! -f "${dir}/windows/trace.jsonl" ]; then
        why="${why:+${why}; }no trace under Wine"
    elif ! cmp -s "${dir}/linux/trace.jsonl" "${dir}/windows/trace.jsonl"; then
        why="${why:+${why}; }traces differ"
    fi
    if [ -n "${why}" ]; then
        failed=$((failed + 1))
        echo "DIFFERS ${name}: ${why} (both runs in ${dir})"
        diff "${dir}/linux/trace.jsonl" "${dir}/windows/trace.jsonl" 2>/dev/null | head -n 10 || true
        diff "${dir}/linux/out.txt" "${dir}/windows/out.txt" | head -n 10 || true
        diff "${dir}/linux/err.txt" "${dir}/windows/err.txt" | head -n 10 || true
    else
        echo "same    ${name}: ${closing}"
    fi
}

# The scenario is named by a path relative to the run's folder, the same text for both hosts, so
# the transcripts can be compared as they are.
while IFS= read -r file; do
    name="${file#tests/scenarios/}"
    name="${name%.toml}"
    compare "${name//\//_}" run "../../../../../${file}"
done < <(find tests/scenarios -name '*.toml' | sort)
limit=2700
compare default-flight fly

if [ "${failed}" -ne 0 ]; then
    echo "wine-test: ${failed} of ${runs} runs differ between the Windows and the Linux host" >&2
    exit 1
fi
echo "wine-test: ${runs} runs identical"
