#!/usr/bin/env bash
# Installs what scripts/wine-test.sh needs: Wine with its 32-bit part (wine32, from the i386
# architecture) and the MinGW-w64 i686 toolchain. Without wine32 a 32-bit program exits 0 and does
# nothing, so the i386 architecture is added first. Run as root; otherwise names what is missing.
set -euo pipefail

need=()
for p in wine wine32:i386 g++-mingw-w64-i686; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    need+=("$p")
  fi
done
[ ${#need[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${need[*]}" >&2
  echo "Install them with: sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install wine wine32 g++-mingw-w64-i686" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
dpkg --add-architecture i386
apt-get update -qq
apt-get install -y -qq wine wine32 g++-mingw-w64-i686 </dev/null
