#!/bin/sh
# Installs the build into a throwaway prefix and checks what a desktop needs:
# the programs, the game's data in share/qor, the desktop entry and the
# AppStream metainfo (validated), the icons, the man pages; and that the
# installed programs answer --version and qor finds its data there.
#
#   install_test.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
for f in bin/qor bin/qor-cli bin/qor-pack bin/qor-server \
         share/qor/sfx.dat share/qor/skins/midnight.dat share/qor/skins/midnight.ini \
         share/qor/skins/meadow.dat share/qor/skins/meadow.ini \
         share/applications/org.snapquill.Qor.desktop share/metainfo/org.snapquill.Qor.metainfo.xml \
         share/icons/hicolor/scalable/apps/org.snapquill.Qor.svg \
         share/icons/hicolor/48x48/apps/org.snapquill.Qor.png \
         share/icons/hicolor/256x256/apps/org.snapquill.Qor.png \
         share/man/man6/qor.6.gz share/man/man6/qor-server.6.gz share/man/man6/qor-cli.6.gz \
         share/man/man1/qor-pack.1.gz lib/systemd/system/qor-server.service; do
    [ -e "$prefix/$f" ] || fail "$f is not installed"
done
ls "$prefix"/share/qor/music/*.dat >/dev/null 2>&1 || fail "no music packs installed"
# Nothing but programs in bin/.
[ "$(ls "$prefix/bin" | sort | tr '\n' ' ')" = "qor qor-cli qor-pack qor-server " ] ||
    fail "bin/ holds $(ls "$prefix/bin")"

desktop-file-validate "$prefix/share/applications/org.snapquill.Qor.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/org.snapquill.Qor.metainfo.xml" >/dev/null ||
    { appstreamcli validate --no-net "$prefix/share/metainfo/org.snapquill.Qor.metainfo.xml"; fail "metainfo"; }
grep -q "^Icon=org.snapquill.Qor$" "$prefix/share/applications/org.snapquill.Qor.desktop"
for size in 16 24 32 48 64 128 256 512; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/org.snapquill.Qor.png
    [ "$(file -b "$png" | grep -o "$size x $size")" = "$size x $size" ] || fail "icon $size: $(file -b "$png")"
done
for page in man6/qor.6 man6/qor-server.6 man6/qor-cli.6 man1/qor-pack.1; do
    zcat "$prefix/share/man/$page.gz" | grep -q '^\.TH' || fail "man page $page"
done

# The installed programs, away from the build tree.
[ "$("$prefix/bin/qor" --version)" = "qor 1.2" ] || fail "qor --version: $("$prefix/bin/qor" --version)"
"$prefix/bin/qor-server" --version | grep -q "^qor-server " || fail "qor-server --version"
help=$("$prefix/bin/qor" --help)
echo "$help" | grep -q -- "--web-host" || fail "qor --help lists no options"
echo "$help" | grep -qF "Game data: $prefix/share/qor/ (sfx.dat, 2 music packs, 2 skins)" ||
    fail "qor does not find its installed data: $help"
if wrong=$("$prefix/bin/qor" --no-such-option 2>&1); then fail "qor accepts an unknown option"; fi
echo "$wrong" | grep -q "Unknown option 'no-such-option'" || fail "qor on an unknown option: $wrong"
grep -q "^ExecStart=.*/bin/qor-server " "$prefix/lib/systemd/system/qor-server.service" || fail "unit"
echo "installed and checked in $prefix"
