#!/usr/bin/env bash
# Installs what is missing, builds the tool in Release and makes its Debian
# package, build/release/veld_VERSION_ARCH.deb (prints its path). Install it
# with `sudo apt install ./build/release/veld_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
# dpkg-dev's dpkg-shlibdeps finds the Debian packages of the linked libraries.
bash scripts/install-deps.sh --package
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
(cd build/release && cpack -G DEB >/dev/null)
ls "$PWD"/build/release/veld_*.deb
