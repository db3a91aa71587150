#!/usr/bin/env bash
# Checks the package that scripts/package.sh built, as a user would meet it: lints it, installs it
# with apt, uses both installed programs, then purges it and checks that nothing of it is left.
# Needs root (or sudo); leaves the package uninstalled.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

debs=(kelbraxo_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "need exactly one kelbraxo_*.deb (scripts/package.sh)" >&2
    exit 1
fi
deb=${debs[0]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "check-package: $*" >&2; exit 1; }
step() { echo "== $*"; }

step "validate the desktop entry and the AppStream metadata"
hints=$(desktop-file-validate packaging/io.github.kelbraxo.Kelbraxo.desktop)
[ -z "$hints" ] || fail "desktop-file-validate: $hints"
# The screenshot's address cannot be fetched from here, so the check stays offline.
appstreamcli validate --no-net packaging/io.github.kelbraxo.Kelbraxo.metainfo.xml

step "lintian $deb"
lintian --info --fail-on error "$deb"

step "install $deb"
if dpkg-query -W kelbraxo >/dev/null 2>&1; then
    $sudo apt-get purge -y -q kelbraxo
fi
$sudo apt-get install -y -q "./$deb"
# A failed check still leaves the machine without the package.
trap '$sudo apt-get purge -y -q kelbraxo >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
dpkg-query -L kelbraxo > "$work/files"

step "installed files"
[ "$(command -v kelbraxo)" = /usr/bin/kelbraxo ] || fail "kelbraxo is not /usr/bin/kelbraxo"
[ "$(command -v kelbraxo-cli)" = /usr/bin/kelbraxo-cli ] || fail "kelbraxo-cli is not /usr/bin/kelbraxo-cli"
[ -f /usr/lib/kelbraxo/lgeng.so ] || fail "no /usr/lib/kelbraxo/lgeng.so"
for page in kelbraxo kelbraxo-cli; do
    text=$(MANPAGER="cat" man "$page" 2>/dev/null) || fail "man $page does not answer"
    grep -q '^EXIT STATUS' <<< "$text" || fail "man $page has no exit statuses"
done

step "kelbraxo-cli round trip"
printf 'Kelbraxo packaging check\nsecond line of the note\n' > "$work/note.txt"
cp "$work/note.txt" "$work/original.txt"
password='package check password'
printf '%s\n' "$password" | kelbraxo-cli encrypt --delete --password-stdin "$work/note.txt"
[ ! -e "$work/note.txt" ] || fail "encrypt --delete kept the text file"
[ "$(head -c 3 "$work/note.vyk")" = VYK ] || fail "note.vyk is not a container"
printf '%s\n' "$password" | kelbraxo-cli decrypt --password-stdin "$work/note.vyk" > "$work/decrypted.txt"
cmp "$work/original.txt" "$work/decrypted.txt" || fail "decrypted text differs from the original"

step "file type and handler of a .vyk file"
type=$(xdg-mime query filetype "$work/note.vyk")
[ "$type" = application/x-kelbraxo-container ] || fail "xdg-mime names '$type' for a .vyk file"
handler=$(xdg-mime query default application/x-kelbraxo-container)
[ "$handler" = io.github.kelbraxo.Kelbraxo.desktop ] || fail "a .vyk file opens with '$handler'"

step "kelbraxo shows its window and opens a .vyk file handed to it"
mkdir -m 0700 "$work/config" "$work/runtime"
KELBRAXO_CHECK_PASSWORD=$password XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    xvfb-run -a -s '-screen 0 1024x768x24' scripts/check-package-window.sh "$work/note.vyk"
[ -s "$work/config/kelbraxo/registry.reg" ] || fail "kelbraxo saved no settings at exit"

step "purge"
$sudo apt-get purge -y -q kelbraxo
trap 'rm -rf "$work"' EXIT
left=0
while IFS= read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    # Shared folders such as /usr/bin stay; the package's own folders must have gone.
    if [ -d "$path" ] && ! [ -L "$path" ] && [[ "$path" != *kelbraxo* ]]; then
        continue
    fi
    echo "left behind: $path" >&2
    left=1
done < "$work/files"
[ $left -eq 0 ] || fail "the purged package left files behind"
[ ! -e /usr/share/mime/application/x-kelbraxo-container.xml ] || fail "the MIME database still holds the type"
! grep -qs io.github.kelbraxo.Kelbraxo /usr/share/applications/mimeinfo.cache || fail "the desktop database still names the program"
echo "package check passed"
