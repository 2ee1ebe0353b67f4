#!/bin/sh
# Makes the game's own skin packages: assets/skins/NAME.dat (the pictures,
# packed with qor-pack and enciphered with the skin key) and NAME.ini (the
# matching colours, which ship beside the package; a colour file of the same
# name in the store folder's skins/ folder overrides them).
#
#   assets/skins/make-skins.sh [BUILD_DIR]      (default: build)
#
# The results are committed; the build only copies them beside the program
# (build/bin/skins/).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" -j2 --target qor-skin-art qor-pack
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for skin in midnight meadow; do
    QT_QPA_PLATFORM=offscreen "$build/bin/qor-skin-art" "$skin" "$work/$skin"
    # Entries in the order the window loads them.
    files=$(cat "$work/$skin/entries.txt")
    (cd "$work/$skin" && "$build/bin/qor-pack" create "$here/$skin.dat" $files --encrypt --skin-key)
    cp "$work/$skin/$skin.ini" "$here/$skin.ini"
done
