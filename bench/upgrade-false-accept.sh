#!/usr/bin/env bash
# How often `upgrade` seals a text under a wrong password: original containers with every length of
# zero fill (0 to 15 bytes) and one with an extra block, each tried with wrong passwords. Prints the
# accepts (each one would have replaced the only copy of a text) out of the tries; it must be 0.
# Usage: bench/upgrade-false-accept.sh [BUILD_DIR] [TRIES_PER_CONTAINER]
set -euo pipefail
Build=${1:-build-test}
Tries=${2:-200}
Cli="$Build/src/cli/kelbraxo-cli"
Work=$(mktemp -d)
trap 'rm -rf "$Work"' EXIT

Accepted=0
Total=0
for Fill in $(seq 0 16); do
    if [ "$Fill" -eq 16 ]; then Size=20; else Size=$((16 + (16 - Fill) % 16)); fi
    head -c "$Size" /dev/zero | tr '\0' 'n' > "$Work/note.txt"
    printf 'Passwort-1\n' | "$Cli" encrypt --password-stdin "$Work/note.txt"
    [ "$Fill" -eq 16 ] && head -c 16 /dev/urandom >> "$Work/note.vyk"
    cp "$Work/note.vyk" "$Work/before.vyk"
    for Try in $(seq 1 "$Tries"); do
        Total=$((Total + 1))
        if printf 'falsch-%05d\n' "$Try" | "$Cli" upgrade --password-stdin "$Work/note.vyk" 2>/dev/null; then
            Accepted=$((Accepted + 1))
            cp "$Work/before.vyk" "$Work/note.vyk"
        fi
    done
done
echo "upgrade accepted $Accepted of $Total wrong passwords"
