#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are installed: installs the missing ones when run
# as root, otherwise names them and stops. Arguments name further packages one script needs
# (scripts/fuzz.sh: clang and its sanitizer runtimes).
set -euo pipefail

packages=(cmake ninja-build g++ g++-mingw-w64-i686 pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libtomlplusplus-dev libcli11-dev libfmt-dev nlohmann-json3-dev libsndfile1-dev libsamplerate0-dev
          flite festival festvox-us-slt-hts sox pocketsphinx pocketsphinx-en-us libpocketsphinx-dev libsphinxbase-dev
          libcpp-httplib-dev chromium clang-format clang-tidy
          python3 python3-pil librsvg2-bin fonts-dejavu-core fonts-dejavu-extra "$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
  else
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

# The viewer's browser test drives Chromium with the Playwright package, from the npm registry at the
# version its lock file gives (the machine's own Node.js, or Debian's).
top="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -d "$top/tests/browser/node_modules/playwright-core" ]; then
  if ! command -v npm >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ]; then
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq nodejs npm
    else
      echo "Missing: npm (sudo apt-get install nodejs npm)" >&2
      exit 1
    fi
  fi
  npm ci --prefix "$top/tests/browser" --no-audit --no-fund --loglevel=error
fi
