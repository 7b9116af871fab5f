#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Runs apt-get only when a package is missing; as root, or through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libncurses-dev libtelnet-dev libasound2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-tidy clang-format
  tmux hamradio-files
  libhamlib-dev libhamlib-utils tlf
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
