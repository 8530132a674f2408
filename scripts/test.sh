#!/usr/bin/env bash
# Builds and runs every test: the dev preset (debug, warnings as errors), then the sanitizer preset
# (AddressSanitizer and UndefinedBehaviorSanitizer). `--dev` or `--asan` runs only one of them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

presets=(dev asan)
case "${1:-}" in
  --dev) presets=(dev) ;;
  --asan) presets=(asan) ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--dev|--asan]" >&2; exit 2 ;;
esac

for preset in "${presets[@]}"; do
  echo "== ${preset}: configure, build, test"
  cmake --preset "${preset}"
  cmake --build --preset "${preset}"
  ctest --preset "${preset}"
done
