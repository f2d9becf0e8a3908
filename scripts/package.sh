#!/usr/bin/env bash
# Installs what is missing, builds the tool in Release and makes its Debian
# package, build/release/veld_VERSION_ARCH.deb (prints its path). With
# --install it then installs that package, as root or through sudo (and says
# which; a user without sudo is told that it needs root).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/as_root.sh
# dpkg-dev's dpkg-shlibdeps finds the Debian packages of the linked libraries.
bash scripts/install-deps.sh --package
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
(cd build/release && cpack -G DEB >/dev/null)
version=$(sed -n 's/^project(veld VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
deb=$(ls "$PWD"/build/release/veld_"$version"_*.deb)
echo "$deb"
if [ "${1:-}" = "--install" ]; then
  echo "Installing $deb ($(as_root_how))"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb"
fi
