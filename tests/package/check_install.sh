#!/usr/bin/env bash
# The install tree of a build: `cmake --install` into an empty prefix puts
# the program, its menu entry, icons, AppStream metainfo, manual page and
# Debian documents where a Linux desktop looks for them, each valid for the
# validator of its kind. Usage: check_install.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

expected="bin/veld
share/applications/veld.desktop
share/doc/veld/changelog.gz
share/doc/veld/copyright
share/icons/hicolor/16x16/apps/veld.png
share/icons/hicolor/22x22/apps/veld.png
share/icons/hicolor/24x24/apps/veld.png
share/icons/hicolor/32x32/apps/veld.png
share/icons/hicolor/48x48/apps/veld.png
share/icons/hicolor/64x64/apps/veld.png
share/man/man1/veld.1.gz
share/metainfo/example.veld.veld.metainfo.xml"
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$installed"))"

# Each icon holds the size of the folder it lies in (width and height from
# the PNG header).
for icon in "$prefix"/share/icons/hicolor/*/apps/veld.png; do
  folder=$(basename "$(dirname "$(dirname "$icon")")")
  read -r -a b < <(od -An -tu1 -j16 -N8 "$icon")
  size="$(( (b[0] << 24) + (b[1] << 16) + (b[2] << 8) + b[3] ))x$(( (b[4] << 24) + (b[5] << 16) + (b[6] << 8) + b[7] ))"
  [ "$size" = "$folder" ] || fail "$folder/apps/veld.png is $size"
done

desktop=$prefix/share/applications/veld.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Exec=veld %F' "$desktop" || fail "the menu entry does not hand files to veld"
grep -qx 'Icon=veld' "$desktop" || fail "the menu entry names another icon"
metainfo=$prefix/share/metainfo/example.veld.veld.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$work/appstream" ||
  fail "appstreamcli validate: $(cat "$work/appstream")"
grep -q '<launchable type="desktop-id">veld.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not name the menu entry"

# The manual page: compressed as Debian wants it, with a NAME line that
# whatis and apropos find, and rendered without a warning.
gzip -t "$prefix/share/man/man1/veld.1.gz" || fail "veld.1.gz is no gzip file"
lexgrog "$prefix/share/man/man1/veld.1.gz" | grep -q 'veld - ' || fail "no NAME section"
warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/veld.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"

# The installed program runs from its place, and it, its manual page and its
# copyright file give one version, one bug address and one licence.
version=$("$prefix/bin/veld" --version) || fail "the installed veld does not run"
version=${version#veld }
grep -Eq '^[0-9]+\.[0-9]+\.[0-9]+$' <<<"$version" || fail "--version prints '$version'"
manual=$(MANWIDTH=200 man -l "$prefix/share/man/man1/veld.1.gz" 2>/dev/null)
grep -q "veld $version" <<<"$manual" || fail "the manual page is not of version $version"
for help in "$("$prefix/bin/veld" --help)" "$("$prefix/bin/veld" convert --help)"; do
  address=$(sed -n 's/^Report bugs to <\(.*\)>\.$/\1/p' <<<"$help")
  [ -n "$address" ] || fail "a --help names no bug address: $help"
  grep -q "$address" <<<"$manual" || fail "the manual page does not name $address"
  grep -q "^Upstream-Contact: $address$" "$prefix/share/doc/veld/copyright" ||
    fail "the copyright file does not name $address"
  grep -q "MIT licence" <<<"$help" || fail "a --help does not name the licence"
done
grep -q '^License: Expat$' "$prefix/share/doc/veld/copyright" || fail "no licence in copyright"
echo "PASS: the install tree holds its files, each valid"
