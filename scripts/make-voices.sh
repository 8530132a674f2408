#!/usr/bin/env bash
# Makes the voice pack: one WAV file for every recording of scripts/voices/words.tsv, in the layout
# the crew plays them from (DIR/sound/jumpseat/md11/<folder>/<file>.wav, and the aircraft's own
# test sound under DIR/sound/pmdg/...). Speech says the table's words; a sound (speaker "sound") is
# made with sox. Use it with `crewsim fly --sound-root DIR`. Names every recording it cannot make,
# and then fails.
#
#   scripts/make-voices.sh DIR
set -euo pipefail
usage() { echo "usage: scripts/make-voices.sh DIR" >&2; exit 2; }
[ $# -eq 1 ] || usage
case "$1" in -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
out=$1
top=$(cd "$(dirname "$0")/.." && pwd)
table="$top/scripts/voices/words.tsv"

for tool in espeak-ng sox; do
  if ! command -v "$tool" >/dev/null; then
    if [ "$(id -u)" -eq 0 ]; then
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq espeak-ng sox >/dev/null
    else
      echo "make-voices: needs espeak-ng and sox (sudo apt-get install espeak-ng sox)" >&2; exit 1
    fi
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A sound that is not speech, by what the table says it is; 1 when the table names no such sound.
make_sound() {
  local what=$1 target=$2 make=(sox -q -n -r 22050 -b 16)
  case "$what" in
    chime) "${make[@]}" -c 2 "$target" synth 1.5 pluck E6 pluck C6 delay 0 0.5 remix - fade 0 1.5 1.0 norm -6 ;;
    click) "${make[@]}" -c 1 "$target" synth 0.03 square 1800 fade 0 0.03 0.025 norm -10 ;;
    "tug engine") "${make[@]}" -c 1 "$target" synth 2.5 brownnoise synth 2.5 sine amod 28 lowpass 400 fade 0.3 2.5 0.6 norm -8 ;;
    "tow bar") "${make[@]}" -c 1 "$target" synth 0.3 brownnoise lowpass 500 fade 0 0.3 0.25 norm -8 ;;
    "oxygen flow") "${make[@]}" -c 1 "$target" synth 1.6 whitenoise vol 0.3 highpass 1500 fade 0.05 1.6 0.4 norm -12 ;;
    pause) "${make[@]}" -c 1 "$target" trim 0 0.15 ;;
    *) return 1 ;;
  esac
}

made=0
failed=()
while IFS=$'\t' read -r file speaker place words; do
  rel=${file//\\//}
  # Only plain relative names: nothing may climb out of DIR.
  case "/$rel/" in */../*|*/./*|*//*|//*) failed+=("$file (not a plain relative path)"); continue ;; esac
  target="$out/$rel"
  mkdir -p "$(dirname "$target")"
  if [ "$speaker" = sound ]; then
    make_sound "$words" "$target" || { failed+=("$file (sound '$words')"); continue; }
  else
    espeak-ng -v en -s 165 -w "$work/say.wav" -- "$words" && sox -q "$work/say.wav" -r 22050 -c 1 -b 16 "$target" ||
      { failed+=("$file ($speaker)"); continue; }
  fi
  made=$((made + 1))
done < <(awk -F'\t' '/^#/ || NF == 0 { next } !header { header = 1; next } { print }' "$table")

echo "make-voices: $made recordings in $out"
if [ ${#failed[@]} -gt 0 ]; then
  printf 'make-voices: could not make %s\n' "${failed[@]}" >&2
  exit 1
fi
