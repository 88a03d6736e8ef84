#!/usr/bin/env bash
# Another member of the lab's group (bob), who may rename every entry of the
# group folder alice keeps her result in, exchanges each hidden folder a
# write of hers makes there, the moment it appears, for an empty folder of
# his open to all (0777), and opens whatever is made in a folder of his. By
# each writer (the C++ one through its descriptor, one that makes its own
# file by name as an analysis run does, and the kernel's), many writes over
# a result she keeps 0600:
#   - each write lands whole or is refused in words, and the result stays
#     hers, 0600;
#   - he opened nothing that was made in his folders: nothing of hers is his;
#   - nothing of hers is left beside the result, and nothing at all at the
#     names her writes used (his folders are back at the names he gave them),
#     but for a lost race now and then: at most one entry a ten rounds.
#   hidden_folder_accounts.sh HOLD_WRITER STAGE_DIR KERNEL_LIB FOLDER_SWAPPER [PRELOAD]
# Making the accounts needs root: skipped (77) otherwise.
set -euo pipefail
writer="$1" stage="$2" kernel="$3" swapper="$4"
preload=(${5:+"$5"})
if [ "$(id -u)" -ne 0 ] || ! command -v useradd >/dev/null || ! command -v setpriv >/dev/null; then
    echo "hidden folders and another account: skipped: making the test accounts needs root, useradd and setpriv"
    exit 77
fi
base="$(mktemp -d)"
test_name="hidden folders and another account"
# shellcheck source=../../../tests/support/accounts.sh
source "$(dirname "$0")/../../../tests/support/accounts.sh"
# shellcheck source=writers.sh
source "$(dirname "$0")/writers.sh"
make_two_lab_accounts hf
alice="$own" bob="$other"
chmod 0755 "$base"
make_homes "$alice" "$bob"
mkdir -m 2770 "$base/lab"
chown "root:$lab" "$base/lab"

for who in cxx named kernel; do
    rm -rf "$base/lab/"* "$base/lab/".[!.]* "$base/stash" "$base/stop"
    mkdir -m 0700 "$base/stash"
    chown "$bob:" "$base/stash"
    file="$base/lab/result.txt"
    as "$alice" sh -c 'umask 077; echo "her first" >"$1"' sh "$file"
    as "$bob" "$swapper" empty "$base/lab" .result.txt.writing- "$base/stash" "$base/stop" \
        >"$base/swaps" &
    watcher=$!
    sleep 0.2
    before=$failures
    rounds=40
    [ "$who" = kernel ] && rounds=15
    landed=0
    for round in $(seq "$rounds"); do
        if one_write "$who" "$file" "her result $round" as "$alice" 2>"$base/err"; then
            landed=$((landed + 1))
            [ "$(cat "$file")" = "her result $round" ] ||
                fail "$who: round $round: the result holds '$(cat "$file")'"
        elif ! grep -q "^Cannot write $file: ..*" "$base/err"; then
            fail "$who: round $round failed without words: $(cat "$base/err")"
        fi
    done
    touch "$base/stop"
    wait "$watcher" || fail "$who: the watcher failed"
    read -r swaps copies <"$base/swaps" || true
    [ "$(stat -c '%U %a' "$file")" = "$alice 600" ] ||
        fail "$who: the result is now $(stat -c '%U %a' "$file")"
    [ "${copies:-1}" = 0 ] && [ -z "$(ls -A "$base/stash")" ] ||
        fail "$who: he opened ${copies:-?} files made in his folders: $(head -c 200 "$base/stash"/* 2>/dev/null | tr '\n' ' ')"
    # What a race leaves (her empty folder at his name, his at hers): the
    # exchange back can still lose a race now and then, under a sanitizer's
    # slowness once in 40 rounds; a round in ten is a fault of the mend.
    left="$(find "$base/lab" -mindepth 1 -maxdepth 1 -user "$alice" ! -name result.txt -printf '%f ')"
    at_names="$(find "$base/lab" -mindepth 1 -maxdepth 1 -name '.result.txt.writing-*' -printf '%f(%u) ')"
    if [ -n "$left$at_names" ]; then
        echo "$who: left by a lost race: her entries beside the result: ${left:-none}; at the names of her writes: ${at_names:-none}"
        [ "$(echo $left $at_names | wc -w)" -le $((rounds / 10)) ] ||
            fail "$who: more left than a round in ten: ${left:-none} / ${at_names:-none}"
    fi
    [ "$landed" -gt 0 ] || fail "$who: no write landed: $(cat "$base/err")"
    [ "$failures" != "$before" ] ||
        echo "$who: $landed of $rounds writes landed, the rest told; $swaps folders exchanged, nothing of hers opened"
done

exit_with_failures
echo "hidden folders and another account: ok"
