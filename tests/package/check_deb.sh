#!/usr/bin/env bash
# The Debian package of a build: `cpack -G DEB` makes it, with the files of
# the install tree under /usr, dependencies that are Debian's package names
# for the libraries the program links (no -dev packages), and no error from
# lintian. Usage: check_deb.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/veld_*.deb)

[ "$(dpkg-deb -f "$deb" Package)" = veld ] || fail "the package is not named veld"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort)
for f in ./usr/bin/veld ./usr/share/applications/veld.desktop \
         ./usr/share/icons/hicolor/48x48/apps/veld.png ./usr/share/man/man1/veld.1.gz \
         ./usr/share/metainfo/example.veld.veld.metainfo.xml ./usr/share/doc/veld/copyright \
         ./usr/share/doc/veld/changelog.gz; do
  grep -qx "$f" <<<"$files" || fail "the package lacks $f"
done
[ "$(wc -l <<<"$files")" -eq 12 ] || fail "the package holds other files: $files"
dpkg-deb -c "$deb" | awk '$2 != "root/root" {bad = 1} END {exit bad}' || fail "files not owned by root"

depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt5widgets5 libopencv-highgui406 libopencv-imgcodecs406 libtinyxml2.6.2v5 \
         libjpeg62-turbo; do
  grep -Eq "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p: $depends"
done
! grep -q -- '-dev' <<<"$depends" || fail "Depends names a -dev package: $depends"
# Every dependency is a package that Debian knows.
for p in $(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/ //g' | sort -u); do
  apt-cache show "$p" >/dev/null 2>&1 || fail "Debian knows no package $p"
done

lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 ||
  fail "lintian: $(cat "$work/lintian")"
echo "PASS: $(basename "$deb"), depends on $(wc -w <<<"$(tr ',' ' ' <<<"$depends" | sed 's/([^)]*)//g; s/|//g')") Debian packages, lintian without errors"
