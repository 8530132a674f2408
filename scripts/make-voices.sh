#!/usr/bin/env bash
# Makes the voice pack: one WAV file for every recording of scripts/voices/words.tsv, in the layout
# the simulator plays them from (DIR/sound/jumpseat/md11/<folder>/<file>.wav, and the aircraft's
# own oxygen test sound under DIR/sound/pmdg/md-11/various/). Each speaker has a voice of its own,
# each place a light treatment (flight deck, cabin PA, ground headset), and every file is brought to
# the same loudness with headroom; a sound that is not speech is made with sox. Use the pack with
# `crewsim fly --sound-root DIR`. Names every recording it cannot make, and then fails.
#
#   scripts/make-voices.sh DIR        (JOBS=N: files made at once, default: the number of cores)
set -euo pipefail
usage() { echo "usage: scripts/make-voices.sh DIR" >&2; exit 2; }
[ $# -eq 1 ] || usage
case "$1" in -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
out=$1
top=$(cd "$(dirname "$0")/.." && pwd)
table="$top/scripts/voices/words.tsv"

# The synthesisers (Debian's flite with its voices, festival with the HTS voice) and sox.
packages=(flite festival festvox-us-slt-hts sox)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "make-voices: installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "make-voices: needs ${missing[*]} (sudo apt-get install ${missing[*]})" >&2; exit 1
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/failed"

# Who speaks with which voice: of the synthesisers that a recogniser understands best, the one that
# scored best for each speaker's words (README, "Hearing the flight"). The purser and the ground
# crew share one, the ground crew heard only through the headset.
voice_of() {
  case "$1" in
    captain) echo "flite rms" ;;
    "first officer") echo "festival slt" ;;
    "flight engineer") echo "flite awb" ;;
    purser) echo "flite kal16" ;;
    "cabin crew") echo "flite slt" ;;
    "ground crew") echo "flite kal16" ;;
    *) return 1 ;;
  esac
}

# The treatment of a place: a band that says where the voice comes from, and nothing else (a reverb,
# a compander or a steep band filter cost a recogniser words).
place_effects() {
  case "$1" in
    "flight deck") echo "highpass 80 lowpass 7500" ;;
    "cabin PA") echo "highpass 300 lowpass 5000" ;;
    "ground headset") echo "highpass 250 lowpass 4500" ;;
    *) return 1 ;;
  esac
}

# A sound that is not speech, by what the table says it is: the channels it is made in, then sox's
# effects (the chime's two notes are two channels, one delayed, mixed down).
sound_effects() {
  case "$1" in
    chime) echo "2 synth 1.5 pluck E6 pluck C6 delay 0 0.5 remix - fade 0 1.5 1.0" ;;
    click) echo "1 synth 0.03 square 1800 fade 0 0.03 0.025" ;;
    "tug engine") echo "1 synth 2.5 brownnoise synth 2.5 sine amod 28 lowpass 400 fade 0.3 2.5 0.6" ;;
    "tow bar") echo "1 synth 0.3 brownnoise lowpass 500 fade 0 0.3 0.25" ;;
    "oxygen flow") echo "1 synth 1.6 whitenoise vol 0.3 highpass 1500 fade 0.05 1.6 0.4" ;;
    pause) echo "1 trim 0 0.15" ;;
    *) return 1 ;;
  esac
}

# Every file: 22050 Hz, mono, 16 bits; speech trimmed of the synthesiser's leading and trailing
# silence, at an RMS level of -22 dBFS with its peaks at -3 dBFS at most (a file whose peaks would
# pass that is made quieter instead: about one in ten). -R: the same bits every run.
export rate=22050 target_rms=-22 peak_ceiling=-3

make_one() {
  local file speaker place words
  IFS=$'\t' read -r file speaker place words <<<"$1"
  local rel=${file//\\//} n=$2
  local target="$out/$rel" raw="$work/$n.raw.wav" treated="$work/$n.wav"
  fail() { printf '%s (%s)\n' "$file" "$1" > "$work/failed/$n"; rm -f "$target"; }
  mkdir -p "$(dirname "$target")"
  if [ "$speaker" = sound ]; then
    local made channels fx
    made=$(sound_effects "$words") || { fail "no sound called '$words'"; return 0; }
    read -r channels fx <<<"$made"
    # shellcheck disable=SC2086
    sox -R -q -n -r "$rate" -c "$channels" "$treated" $fx norm "$peak_ceiling" 2>/dev/null || { fail "sox"; return 0; }
    sox -R -q "$treated" -c 1 -e signed-integer -b 16 "$target" || fail "sox"
    return 0
  fi
  local voice engine name fx
  voice=$(voice_of "$speaker") || { fail "no voice for '$speaker'"; return 0; }
  read -r engine name <<<"$voice"
  fx=$(place_effects "$place") || { fail "no treatment for '$place'"; return 0; }
  printf '%s\n' "$words" > "$work/$n.txt"
  case "$engine" in
    flite) flite -voice "$name" -f "$work/$n.txt" -o "$raw" 2>/dev/null ;;
    festival) text2wave -eval "(voice_cmu_us_${name}_arctic_hts)" "$work/$n.txt" -o "$raw" 2>/dev/null ;;
  esac || { fail "$engine $name"; return 0; }
  # shellcheck disable=SC2086
  sox -R -q "$raw" -c 1 -e float "$treated" rate "$rate" \
    silence 1 0.01 -50d reverse silence 1 0.01 -50d reverse $fx pad 0.05 0.1 2>/dev/null ||
    { fail "sox"; return 0; }
  # The loudness: the gain that brings the RMS level to the target, or the peak to the ceiling.
  local gain
  gain=$(sox "$treated" -n stats 2>&1 | awk -v t="$target_rms" -v c="$peak_ceiling" '
    /^RMS lev dB/ { rms = $4 } /^Pk lev dB/ { pk = $4 }
    END { g = t - rms; if (pk + g > c) g = c - pk; printf "%.2f", g }')
  sox -R -q "$treated" -e signed-integer -b 16 "$target" gain "$gain" 2>/dev/null || fail "sox"
}
export -f make_one voice_of place_effects sound_effects
export out work

# One row a job: the row, then its number (for the work files).
awk -F'\t' '/^#/ || NF == 0 { next } !header { header = 1; next } { print $0 "\037" ++n }' "$table" > "$work/rows"
while IFS=$'\037' read -r row n; do
  rel=$(printf '%s' "$row" | cut -f1 | tr '\\' '/')
  # Only plain relative names: nothing may climb out of DIR.
  case "/$rel/" in
    */../*|*/./*|*//*|//*) printf '%s (not a plain relative path)\n' "$(printf '%s' "$row" | cut -f1)" > "$work/failed/$n" ;;
    *) printf '%s\037%s\0' "$row" "$n" ;;
  esac
done < "$work/rows" > "$work/jobs"
xargs -0 -P "${JOBS:-$(nproc)}" -n 1 bash -c 'IFS=$'"'"'\037'"'"' read -r row n <<<"$1"; make_one "$row" "$n"' _ < "$work/jobs"

total=$(wc -l < "$work/rows")
failed=$(find "$work/failed" -type f | wc -l)
echo "make-voices: $((total - failed)) of $total recordings in $out"
if [ "$failed" -gt 0 ]; then
  find "$work/failed" -type f -exec cat {} + | sort | sed 's/^/make-voices: could not make /' >&2
  exit 1
fi
