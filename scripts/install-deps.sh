#!/usr/bin/env bash
# Installs what building, running and testing Kelbraxo needs on Debian 12 (skips what is there).
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev libxkbcommon-dev
    qt6-translations-l10n libqt6svg6
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format
    libssl-dev openssl libcli11-dev libsodium-dev libicu-dev
    xvfb xauth openbox x11-utils libxtst6
    scdoc dpkg-dev file lintian appstream desktop-file-utils shared-mime-info
    xdg-utils libfile-mimeinfo-perl xdotool man-db
    qt6-wayland sway wtype
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
