#!/bin/sh
# Makes the Debian packages with CPack (one run) and checks them: their
# names, the dependencies dpkg-shlibdeps found, the files unpacked into a
# throwaway root with dpkg -x, the server's maintainer scripts, and lintian
# (when installed) reporting no error.
#
#   deb_test.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
client=$(ls "$work"/out/qor_*.deb)
server=$(ls "$work"/out/qor-server_*.deb)

[ "$(dpkg-deb -f "$client" Package)" = qor ] || fail "client package name"
[ "$(dpkg-deb -f "$server" Package)" = qor-server ] || fail "server package name"
# dpkg-shlibdeps ran: the Qt and system libraries are named.
dpkg-deb -f "$client" Depends | grep -q "libqt6widgets6" || fail "client depends: $(dpkg-deb -f "$client" Depends)"
# The sound libraries are opened with dlopen: named by hand, not found by the loader.
for lib in libsdl2-2.0-0 libopenmpt0 libmpg123-0; do
  dpkg-deb -f "$client" Depends | grep -q "$lib" || fail "client depends: $(dpkg-deb -f "$client" Depends)"
done
dpkg-deb -f "$server" Depends | grep -q "libsodium" || fail "server depends: $(dpkg-deb -f "$server" Depends)"
dpkg-deb -f "$server" Depends | grep -q "adduser" || fail "server depends: $(dpkg-deb -f "$server" Depends)"

dpkg -x "$client" "$work/root"
dpkg -x "$server" "$work/root"
for f in usr/bin/qor usr/bin/qor-cli usr/bin/qor-pack usr/bin/qor-server usr/share/qor/sfx.dat \
         usr/share/qor/skins/midnight.ini usr/share/applications/org.snapquill.Qor.desktop \
         usr/share/doc/qor/copyright usr/share/doc/qor-server/changelog.gz \
         usr/lib/systemd/system/qor-server.service; do
    [ -e "$work/root/$f" ] || fail "$f is not in the packages"
done
unit=$work/root/usr/lib/systemd/system/qor-server.service
for line in "ExecStart=/usr/bin/qor-server" "User=qor-server" "StateDirectory=qor-server" \
            "WorkingDirectory=/var/lib/qor-server" "ProtectSystem=strict" "NoNewPrivileges=yes"; do
    grep -q "^$line" "$unit" || fail "the unit lacks $line"
done
# systemd reads the unit without complaint (pointed at the unpacked program).
if command -v systemd-analyze >/dev/null; then
    sed "s|^ExecStart=/usr/bin/qor-server|ExecStart=$work/root/usr/bin/qor-server|" "$unit" >"$work/qor-server.service"
    systemd-analyze verify --man=no "$work/qor-server.service" || fail "systemd-analyze verify"
fi
dpkg-deb -e "$server" "$work/control"
grep -q "adduser --system" "$work/control/postinst" || fail "postinst creates no user"

# The unpacked client finds its data in /usr/share/qor beside its bin/.
QT_QPA_PLATFORM=offscreen "$work/root/usr/bin/qor" --help |
    grep -qF "Game data: $work/root/usr/share/qor/ (sfx.dat" || fail "unpacked qor finds no data"

if command -v lintian >/dev/null; then
    lintian --fail-on error --suppress-tags-from-file /dev/null "$client" "$server" >"$work/lintian.log" 2>&1 ||
        { cat "$work/lintian.log"; fail "lintian reports errors"; }
    cat "$work/lintian.log"
fi
echo "packages checked: $(basename "$client") $(basename "$server")"
