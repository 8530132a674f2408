#!/usr/bin/env bash
# Makes a demo voice pack: one short spoken WAV for every recording the crew plays in the default
# flight and in the scenarios under tests/scenarios/, in the folder layout the crew expects
# (DIR/sound/jumpseat/md11/<folder>/<file>.wav), each saying in plain words what it stands for
# (scripts/voices/words.tsv; a file with no row says its own name). Use it with
# `crewsim fly --sound-root DIR`.
#
#   scripts/make-voices.sh DIR            (CREWSIM=path/to/crewsim to use a built tool; default:
#                                          build/release/crewsim, built when missing)
set -euo pipefail
usage() { echo "usage: scripts/make-voices.sh DIR" >&2; exit 2; }
[ $# -eq 1 ] || usage
case "$1" in -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
out=$1
top=$(cd "$(dirname "$0")/.." && pwd)
words="$top/scripts/voices/words.tsv"

for tool in espeak-ng sox; do
  if ! command -v "$tool" >/dev/null; then
    if [ "$(id -u)" -eq 0 ]; then
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq espeak-ng sox >/dev/null
    else
      echo "make-voices: needs espeak-ng and sox (sudo apt-get install espeak-ng sox)" >&2; exit 1
    fi
  fi
done

crewsim=${CREWSIM:-}
if [ -z "$crewsim" ]; then
  crewsim="$top/build/release/crewsim"
  if [ ! -x "$crewsim" ]; then
    (cd "$top" && bash scripts/deps.sh && cmake --preset release >/dev/null && cmake --build --preset release --target crewsim >/dev/null)
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every recording played: the default flight, then each scenario (a scenario that fails on purpose
# still plays what it plays).
"$crewsim" fly --quiet --played "$work/played.txt" >/dev/null
for scenario in "$top"/tests/scenarios/*.toml "$top"/tests/scenarios/*/*.toml; do
  [ -f "$scenario" ] || continue
  "$crewsim" run --quiet --played "$work/one.txt" "$scenario" >/dev/null 2>&1 || true
  [ -f "$work/one.txt" ] && cat "$work/one.txt" >> "$work/played.txt"
  rm -f "$work/one.txt"
done

# The words for one recording ("tx/2.wav"): its own row, else its folder's, else its name.
say_for() {
  local rel=$1 folder=${1%%/*} file=${1#*/} name
  name=$(printf '%s' "${file%.wav}" | sed -E 's/([a-zA-Z])([0-9])/\1 \2/g; s/([0-9])([a-zA-Z])/\1 \2/g; s/[_-]/ /g')
  awk -F'\t' -v rel="$rel" -v any="$folder/*" -v name="$name" '
    /^#/ || NF < 2 { next }
    $1 == rel { exact = $2 }
    $1 == any { pattern = $2 }
    END {
      w = exact != "" ? exact : (pattern != "" ? pattern : "{name}")
      gsub(/\{name\}/, name, w)
      print w
    }' "$words"
}

sort -u "$work/played.txt" | while IFS= read -r path; do
  rel=${path//\\//}
  # The crew's own recordings, and the aircraft add-on's test sounds that the first officer plays
  # during the cockpit preparation (sound\pmdg\md-11\...), which a demo pack stands in for too.
  case "$rel" in
    sound/jumpseat/md11/*) short=${rel#sound/jumpseat/md11/} ;;
    sound/pmdg/md-11/*) short=${rel#sound/pmdg/md-11/} ;;
    *) echo "make-voices: skipping a recording outside sound\\jumpseat\\md11: $path" >&2; continue ;;
  esac
  # Only plain names: nothing may climb out of DIR.
  case "/$rel/" in */../*|*/./*|*//*) echo "make-voices: skipping $path" >&2; continue ;; esac
  target="$out/$rel"
  mkdir -p "$(dirname "$target")"
  espeak-ng -v en -s 175 -w "$work/say.wav" -- "$(say_for "$short")"
  sox -q "$work/say.wav" -r 22050 -c 1 -b 16 "$target"
  printf '%s\n' "$target" >> "$work/made.txt"
done
echo "make-voices: $(wc -l < "$work/made.txt" 2>/dev/null || echo 0) recordings in $out"
