#!/usr/bin/env bash
# Installs the Debian packages that building and running the tool need, with
# --tests also those that its tests need, with --bench those that its
# benchmarks (scripts/bench.sh) need (tesseract's own command among them,
# for the paragraphs a draft is measured against), with --package those that making the
# Debian package (scripts/package.sh) needs, and with --docs those that the
# screenshots of the README (scripts/screenshots.sh) need. Installs only what is missing;
# runs apt-get as root, through sudo otherwise (and says so), and tells a user
# without sudo that it needs root. tests/commands_installed.py checks that
# every program the tests, the benchmarks and the scripts call is installed
# here.
set -euo pipefail
source "$(dirname "$0")/as_root.sh"

packages=(
  cmake g++ make pkg-config
  qtbase5-dev
  libopencv-dev
  libtinyxml-dev
  libxcb1-dev
  libjpeg62-turbo-dev
  libpugixml-dev
  nlohmann-json3-dev
  libtesseract-dev tesseract-ocr-eng tesseract-ocr-deu
  libxml2-dev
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
    openbox icewm wmctrl x11-utils
    imagemagick
    desktop-file-utils appstream man-db
    dpkg-dev file lintian
    parallel
  )
fi
# CPack's Debian generator finds the libraries to depend on with dpkg-dev's
# dpkg-shlibdeps, and the binaries to ask it about with file.
if [ "${1:-}" = "--package" ]; then
  packages+=(dpkg-dev file)
fi
if [ "${1:-}" = "--docs" ]; then
  packages+=(
    xvfb xauth xdotool openbox x11-xserver-utils
    imagemagick
  )
fi
if [ "${1:-}" = "--bench" ]; then
  packages+=(
    libbenchmark-dev
    xvfb xauth xdotool
    libx11-dev libxtst-dev libxdamage-dev
    python3
    tesseract-ocr
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages ($(as_root_how)): ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi

# The tests check that numbers read and print the same under a comma locale.
if $tests && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "Generating the de_DE.UTF-8 locale for the locale test ($(as_root_how))"
  if ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  fi
  as_root locale-gen >/dev/null
fi
