#!/bin/sh
# Installs everything the build, the tests and the benchmarks need on Debian 12.
set -e
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
PKGS="cmake g++ ninja-build ccache pkg-config zlib1g-dev
  qt6-base-dev qt6-image-formats-plugins libqt6sql6-sqlite libqt6sql6-psql postgresql
  qt6-httpserver-dev qt6-websockets-dev qtkeychain-qt6-dev
  libopenmpt-dev libmpg123-dev libsdl2-dev libsodium-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  fonts-liberation2 xvfb xauth
  desktop-file-utils appstream lintian dpkg-dev fakeroot file"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq $missing
fi
