#!/usr/bin/env bash
# Installs the Debian packages that building and running the tool need, with
# --tests also those that its tests need, with --bench those that its
# benchmarks (scripts/bench.sh) need, with --package those that making the
# Debian package (scripts/package.sh) needs, and with --docs those that the
# screenshots of the README (scripts/screenshots.sh) need. Installs only what is missing;
# runs apt-get as root, through sudo otherwise.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qtbase5-dev
  libopencv-dev
  libtinyxml-dev
  libjpeg62-turbo-dev
  libpugixml-dev
  nlohmann-json3-dev
)
tests=false
if [ "${1:-}" = "--tests" ]; then
  tests=true
  packages+=(
    googletest libgtest-dev
    xvfb xauth xdotool libx11-dev libxfixes-dev
    locales
    clang libclang-rt-14-dev
    valgrind
    libxml2-utils python3
    openbox icewm wmctrl
    desktop-file-utils appstream man-db
    dpkg-dev lintian
  )
fi
if [ "${1:-}" = "--package" ]; then
  packages+=(dpkg-dev)
fi
if [ "${1:-}" = "--docs" ]; then
  packages+=(
    xvfb xauth xdotool openbox
    imagemagick
  )
fi
if [ "${1:-}" = "--bench" ]; then
  packages+=(
    libbenchmark-dev
    xvfb xauth xdotool
    libx11-dev libxtst-dev libxdamage-dev
    python3
  )
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests check that numbers read and print the same under a comma locale.
if $tests && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "Generating the de_DE.UTF-8 locale for the locale test"
  if ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo[@]}" locale-gen >/dev/null
fi
