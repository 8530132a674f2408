#!/usr/bin/env bash
# Checks the tree against the checked-in style: clang-format over every C and C++ file (the check
# .ci/run makes), and with --tidy also clang-tidy over every source of the dev build.
#
# clang-tidy parses with clang, which refuses the GCC-only flags the build gives its gauges
# (-fno-gnu-unique) and turns GCC's warning set into errors (-Werror); it reads a copy of the
# dev build's compilation database with those taken out.
#   scripts/lint.sh           formatting only
#   scripts/lint.sh --fix     reformat in place
#   scripts/lint.sh --tidy    formatting, then clang-tidy (needs a configured dev build)
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-}"
case "$mode" in
  ""|--fix|--tidy) ;;
  *) echo "usage: scripts/lint.sh [--fix|--tidy]" >&2; exit 2 ;;
esac

for tool in clang-format git; do
  command -v "$tool" >/dev/null || { echo "lint: $tool is not installed (scripts/deps.sh)" >&2; exit 2; }
done

mapfile -t files < <(git ls-files -- '*.c' '*.h' '*.cpp' '*.hpp')

if [ "$mode" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi

echo "== clang-format: ${#files[@]} files"
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "lint: formatting differs from .clang-format; scripts/lint.sh --fix reformats" >&2
  exit 1
fi

if [ "$mode" = "--tidy" ]; then
  command -v run-clang-tidy >/dev/null || { echo "lint: run-clang-tidy is not installed" >&2; exit 2; }
  db=build/dev/compile_commands.json
  [ -f "$db" ] || { echo "lint: no $db; run cmake --preset dev first" >&2; exit 2; }
  tidy_dir="$(mktemp -d)"
  trap 'rm -rf "$tidy_dir"' EXIT
  sed -e 's/ -fno-gnu-unique//g' -e 's/ -Werror//g' "$db" > "$tidy_dir/compile_commands.json"
  echo "== clang-tidy: every source of the dev build"
  run-clang-tidy -p "$tidy_dir" -quiet -j "$(nproc)" "$(pwd)/(frame|host|modules|tools|tests|bench)/"
fi
