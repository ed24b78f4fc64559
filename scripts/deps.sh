#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing. The tests run some
# programs themselves (Xvfb from xvfb, pdftotext from poppler-utils): a test fails when its program is missing.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config ccache libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev
          qt6-base-dev libxcb-xkb-dev libhunspell-dev hunspell-en-us fonts-dejavu-core xvfb poppler-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
