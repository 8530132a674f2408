#!/usr/bin/env bash
# Builds and runs every test: the dev preset (debug, warnings as errors), the sanitizer preset
# (AddressSanitizer and UndefinedBehaviorSanitizer), the release preset (the optimised build, whose
# fast paths for constant texts the debug builds never take), then the win32 preset (the gauge files
# for 32-bit Windows, their checks, and the release ZIP with its check; the ZIP's demo voices are
# made with the release build's crewsim). `--dev`, `--asan`, `--release` or `--win32` runs only one
# of them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

presets=(dev asan release win32)
case "${1:-}" in
  --dev) presets=(dev) ;;
  --asan) presets=(asan) ;;
  --release) presets=(release) ;;
  --win32) presets=(win32) ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--dev|--asan|--release|--win32]" >&2; exit 2 ;;
esac

for preset in "${presets[@]}"; do
  echo "== ${preset}: configure, build, test"
  cmake --preset "${preset}"
  cmake --build --preset "${preset}"
  ctest --preset "${preset}"
  if [ "${preset}" = win32 ]; then
    echo "== win32: release package"
    cpack --preset win32
    cmake -P build/win32/check-package.cmake
  fi
done
