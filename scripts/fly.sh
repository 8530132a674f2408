#!/usr/bin/env bash
# Builds the release preset and runs the default flight.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target crewsim
exec build/release/crewsim fly "$@"
