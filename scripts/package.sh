#!/usr/bin/env bash
# Builds the Debian package kelbraxo_<version>_<arch>.deb in the top folder, with Debian's
# hardening flags; install it with: sudo apt-get install ./kelbraxo_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

umask 022
# The compiler flags Debian builds its own packages with (hardening included).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
# The package's files and manual pages carry the date of the last commit, so that a rebuild of
# the same sources gives the same package.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
export SOURCE_DATE_EPOCH

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DKELBRAXO_BUILD_TESTS=OFF -DKELBRAXO_BUILD_BENCH=OFF "${launcher[@]}"
cmake --build build-package
rm -f build-package/kelbraxo_*.deb
(cd build-package && cpack -G DEB)
rm -f kelbraxo_*.deb
mv build-package/kelbraxo_*.deb .
deb=$(ls kelbraxo_*.deb)

# CPack gives every package with a shared object under /usr/lib maintainer scripts that run ldconfig;
# the language library is the program's own, outside the linker's path, so they are dropped.
unpacked=build-package/unpacked
rm -rf "$unpacked"
dpkg-deb -R "$deb" "$unpacked"
for script in postinst postrm; do
    file="$unpacked/DEBIAN/$script"
    [ -f "$file" ] || continue
    # shellcheck disable=SC2016 # the pattern matches a literal $1
    if grep -qvE '^(#!/bin/sh|set -e|if \[ "\$1" = "[a-z]+" \]; then|\s*ldconfig|fi|)$' "$file"; then
        echo "package.sh: $script does more than run ldconfig; not dropped" >&2
        exit 1
    fi
    rm "$file"
done
dpkg-deb --root-owner-group -Zxz --build "$unpacked" "$deb"
ls kelbraxo_*.deb
