#!/usr/bin/env bash
# Regenerates the default flight's golden trace (tests/crewsim/golden/default-flight.jsonl), which
# the test crewsim.fly.TraceMatchesTheGoldenTrace compares byte for byte. Run it after an intended
# change of the default flight (a new gauge in the panel configuration, a new segment under
# scenarios/fly/), then review `git diff` of the file and commit it with the change.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
build/dev/crewsim fly --quiet --trace tests/crewsim/golden/default-flight.jsonl
echo "tests/crewsim/golden/default-flight.jsonl: $(wc -l < tests/crewsim/golden/default-flight.jsonl) records"
