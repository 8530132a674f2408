#!/usr/bin/env bash
# Makes the voice pack: one WAV file for every recording of scripts/voices/words.tsv, in the layout
# the simulator plays them from (DIR/sound/jumpseat/md11/<folder>/<file>.wav, and the aircraft's
# own oxygen test sound under DIR/sound/pmdg/md-11/various/). Each speaker has a voice of its own,
# each place a light treatment (flight deck, cabin PA, ground headset), and every file is brought to
# the same loudness with headroom; a sound that is not speech is made with sox. Use the pack with
# `crewsim fly --sound-root DIR`. Names every recording it cannot make, and then fails.
#
#   scripts/make-voices.sh DIR        (JOBS=N: files made at once, default: the number of cores;
#                                      WORDS=FILE: another table in the same form)
set -euo pipefail
usage() { echo "usage: scripts/make-voices.sh DIR" >&2; exit 2; }
[ $# -eq 1 ] || usage
case "$1" in -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
out=$1
top=$(cd "$(dirname "$0")/.." && pwd)
table=${WORDS:-$top/scripts/voices/words.tsv}
[ -f "$table" ] || { echo "make-voices: no table $table" >&2; exit 1; }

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

# A row's raw speech must already be in $work/N.raw.wav (see make_chunk): its treatment, loudness
# and the pack's file. A sound is made here.
finish_one() {
  local file=$1 speaker=$2 place=$3 words=$4 n=$5
  local target="$out/${file//\\//}" raw="$work/$n.raw.wav"
  fail() { printf '%s (%s)\n' "$file" "$1" > "$work/failed/$n"; rm -f "$target"; }
  mkdir -p "$(dirname "$target")"
  if [ "$speaker" = sound ]; then
    local made channels fx
    made=$(sound_effects "$words") || { fail "no sound called '$words'"; return 0; }
    read -r channels fx <<<"$made"
    # shellcheck disable=SC2086
    sox -R -q -c "$channels" -n -r "$rate" -c 1 -e signed-integer -b 16 "$target" $fx remix - \
      norm "$peak_ceiling" 2>/dev/null || fail "sox"
    return 0
  fi
  [ -s "$raw" ] || { fail "the synthesiser made nothing"; return 0; }
  local fx gain
  fx=$(place_effects "$place") || { fail "no treatment for '$place'"; return 0; }
  # One pass treats the speech and measures it; the gain brings its RMS level to the target, or its
  # peak to the ceiling, whichever is lower.
  # shellcheck disable=SC2086
  gain=$(sox -R "$raw" -c 1 -e floating-point "$work/$n.wav" rate "$rate" \
           silence 1 0.01 -50d reverse silence 1 0.01 -50d reverse $fx pad 0.05 0.1 stats 2>&1 |
         awk -v t="$target_rms" -v c="$peak_ceiling" '
           /^RMS lev dB/ { rms = $4; got++ } /^Pk lev dB/ { pk = $4; got++ }
           END { if (got < 2) exit 1; g = t - rms; if (pk + g > c) g = c - pk; printf "%.2f", g }') ||
    { fail "sox"; return 0; }
  sox -R -q "$work/$n.wav" -e signed-integer -b 16 "$target" gain "$gain" 2>/dev/null || fail "sox"
}

# The speech of one worker's share of the rows: flite speaks each row on its own; a festival row
# joins one of the festival scripts, each run once for all its rows (festival's start-up is most of
# its time, and each run holds its voice, about 330 MB: at most four run at once).
speak_chunk() {
  local rows=$1 file speaker place words n voice engine name quoted
  while IFS=$'\037' read -r file speaker place words n; do
    [ "$speaker" = sound ] && continue
    voice=$(voice_of "$speaker") || { printf '%s (no voice for %s)\n' "$file" "$speaker" > "$work/failed/$n"; continue; }
    read -r engine name <<<"$voice"
    case "$engine" in
      flite) printf '%s\n' "$words" > "$work/$n.txt"
             flite -voice "$name" -f "$work/$n.txt" -o "$work/$n.raw.wav" 2>/dev/null || rm -f "$work/$n.raw.wav" ;;
      festival)
        # The words as a Scheme string: backslashes and quotes escaped.
        quoted=${words//\\/\\\\}
        quoted=${quoted//\"/\\\"}
        printf '%s\037(utt.save.wave (utt.synth (Utterance Text "%s")) "%s" (quote riff))\n' "$name" "$quoted" \
          "$work/$n.raw.wav" >> "$rows.festival" ;;
    esac
  done < "$rows"
}

# One festival script: its voice, then every row of it.
run_festival() {
  local script=$1 name
  name=$(head -n 1 "$script" | cut -d $'\037' -f1)
  { printf '(voice_cmu_us_%s_arctic_hts)\n' "$name"; cut -d $'\037' -f2- "$script"; } > "$script.scm"
  festival -b "$script.scm" >/dev/null 2>&1 || true  # a file it did not make is named when finished
}

finish_chunk() {
  local rows=$1 file speaker place words n
  while IFS=$'\037' read -r file speaker place words n; do
    [ -f "$work/failed/$n" ] || finish_one "$file" "$speaker" "$place" "$words" "$n"
  done < "$rows"
}
export -f speak_chunk run_festival finish_chunk finish_one voice_of place_effects sound_effects
export out work

# The rows, each with its number for the work files, dealt out to the workers in turn. Only plain
# relative names: nothing may climb out of DIR.
jobs=${JOBS:-$(nproc)}
festivals=$((jobs < 4 ? jobs : 4))
awk -F'\t' -v dir="$work" -v jobs="$jobs" -v failed="$work/failed" '
  /^#/ || NF == 0 { next }
  !header { header = 1; next }
  {
    n++
    rel = "/" $1 "/"; gsub(/\\/, "/", rel)
    if (rel ~ /\/\.\.\// || rel ~ /\/\.\// || rel ~ /\/\// || NF != 4) {
      print $1 " (not a plain relative path, or not four columns)" > (failed "/" n)
      next
    }
    print $1 "\037" $2 "\037" $3 "\037" $4 "\037" n > (dir "/chunk" (n % jobs))
  }
  END { print n > (dir "/total") }' "$table"
find "$work" -maxdepth 1 -name 'chunk*' ! -name '*.*' -print0 | xargs -0 -P "$jobs" -n 1 bash -c 'speak_chunk "$1"' _
# The festival rows of every share, dealt out again to at most four runs, one voice each.
find "$work" -maxdepth 1 -name 'chunk*.festival' -exec cat {} + | sort -t $'\037' -k1,1 -s |
  awk -F'\037' -v dir="$work" -v runs="$festivals" '{ print > (dir "/festival-" $1 "-" (NR % runs)) }'
find "$work" -maxdepth 1 -name 'festival-*' ! -name '*.scm' -print0 |
  xargs -0 -r -P "$festivals" -n 1 bash -c 'run_festival "$1"' _
find "$work" -maxdepth 1 -name 'chunk*' ! -name '*.*' -print0 | xargs -0 -P "$jobs" -n 1 bash -c 'finish_chunk "$1"' _

total=$(cat "$work/total")
failed=$(find "$work/failed" -type f | wc -l)
echo "make-voices: $((total - failed)) of $total recordings in $out"
if [ "$failed" -gt 0 ]; then
  find "$work/failed" -type f -exec cat {} + | sort | sed 's/^/make-voices: could not make /' >&2
  exit 1
fi
