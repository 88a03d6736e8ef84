#!/usr/bin/env bash
# What another account (bob) that may rename entries in the lab's group
# folder can do to the holds of alice's writes there, by each writer (the
# C++ one, and the kernel's, which writes through a hidden folder):
#   - a "setup" of his whose text is a hold naming alice and a process of
#     hers that ended, copied by her and renamed by him to her file's hold,
#     with her private folder renamed to the temporary it names: her writes
#     land, her next start removes nothing, her copy and her folder stay
#     whole;
#   - a watcher of his that renames her private folder to the name of every
#     temporary the moment it appears: each write lands or is refused with
#     words, and nothing of her folder is changed or moved;
#   - her cache folder in a folder he can write, where he put a link to her
#     own folder at its name: her start and her writes leave that folder as
#     it is;
#   - holds he planted at the first two names and removed once her first
#     copy took the third: her second copy is refused while the first holds
#     the file;
#   - every name a hold may take filled by him in a sticky folder: her write
#     is refused in words that say whose they are, that she cannot remove
#     them and what she can do;
#   - a share each of them sees through a view that shows every file as
#     the viewer's own (bindfs --force-user, as an SMB mount with uid=): while
#     one holds a file the other is refused, both ways, and the other's start
#     leaves the live hold alone (where bindfs is there).
#   hold_accounts.sh HOLD_WRITER STAGE_DIR KERNEL_LIB FOLDER_SWAPPER [PRELOAD]
# Making the accounts needs root: skipped (77) otherwise.
set -euo pipefail
writer="$1" stage="$2" kernel="$3" swapper="$4"
preload=(${5:+"$5"})
if [ "$(id -u)" -ne 0 ] || ! command -v useradd >/dev/null || ! command -v setpriv >/dev/null; then
    echo "holds and another account: skipped: making the test accounts needs root, useradd and setpriv"
    exit 77
fi
base="$(mktemp -d)"
test_name="holds and another account"
# shellcheck source=../../../tests/support/accounts.sh
source "$(dirname "$0")/../../../tests/support/accounts.sh"
# shellcheck source=writers.sh
source "$(dirname "$0")/writers.sh"
make_two_lab_accounts ha
alice="$own" bob="$other"
chmod 0755 "$base"
make_homes "$alice" "$bob"
mkdir -m 2770 "$base/lab"
chown "root:$lab" "$base/lab"

# write WHO FILE TEXT: alice's whole write, by the C++ writer or the kernel's.
write() {
    case "$1" in
    cxx) as "$alice" "$writer" write "$2" "$3" ;;
    kernel)
        kernel_write_command "$2" "$3"
        as "$alice" "${command[@]}"
        ;;
    esac
}
# landed_or_told WHO FILE TEXT WHAT: a write that lands, or is refused in words.
landed_or_told() {
    local who="$1" file="$2" text="$3" what="$4"
    if write "$who" "$file" "$text" 2>"$base/err"; then
        [ "$(cat "$file")" = "$text" ] || fail "$what: the $who writer's file holds '$(cat "$file")'"
    elif ! grep -q "^Cannot write $file: ..*" "$base/err"; then
        fail "$what: the $who writer failed without words: $(cat "$base/err")"
    fi
}
# start_slow USER FILE: USER's copy holding FILE (writing "first") until
# $base/flags/release is there, in the background as $holder; false where
# it did not get to hold it.
start_slow() {
    rm -rf "$base/flags"
    mkdir -m 0777 "$base/flags"
    as "$1" "$writer" slow "$2" first "$base/flags" 2>"$base/first.err" &
    holder=$!
    for _ in $(seq 400); do
        [ -e "$base/flags/ready" ] || [ -e "$base/flags/refused" ] && break
        sleep 0.05
    done
    [ -e "$base/flags/ready" ]
}
# refused_while_held WHAT WORDS FILE COMMAND...: COMMAND, a second write of
# FILE while start_slow's copy holds it, is refused in words that match
# WORDS; then that copy puts its "first" in place.
refused_while_held() {
    local what="$1" words="$2" file="$3"
    shift 3
    if "$@" 2>"$base/err"; then
        fail "$what: the second write went on while the first copy held the file"
    elif ! grep -q "$words" "$base/err"; then
        fail "$what: the second write's words: $(cat "$base/err")"
    fi
    touch "$base/flags/release"
    wait "$holder" || fail "$what: the first copy failed: $(cat "$base/first.err")"
    [ "$(cat "$file")" = first ] || fail "$what: the file holds $(cat "$file")"
}
# private_folder NAME: alice's 0700 folder in the lab with her secret in it.
private_folder() {
    as "$alice" mkdir -m 0700 "$base/lab/$1"
    as "$alice" sh -c 'umask 077; echo "only mine" >"$1/secret.txt"' sh "$base/lab/$1"
    folder_mode="$(stat -c %a "$base/lab/$1")"
}
# whole_secret WHAT: her secret, wherever her folder was moved, as it was.
whole_secret() {
    local found
    found="$(find "$base/lab" -name secret.txt)"
    [ "$(echo "$found" | wc -l)" = 1 ] && [ -n "$found" ] || fail "$1: her secret is at '$found'"
    [ "$(cat "$found" 2>/dev/null)" = "only mine" ] || fail "$1: her secret holds '$(cat "$found" 2>/dev/null)'"
    [ "$(stat -c '%U %a' "$found" 2>/dev/null)" = "$alice 600" ] ||
        fail "$1: her secret is now $(stat -c '%U %a' "$found" 2>/dev/null)"
    [ "$(stat -c '%U %a' "$(dirname "$found")")" = "$alice $folder_mode" ] ||
        fail "$1: her folder is now $(stat -c '%U %a' "$(dirname "$found")")"
    [ "$(ls -A "$(dirname "$found")")" = secret.txt ] ||
        fail "$1: her folder holds $(ls -A "$(dirname "$found")" | tr '\n' ' ')"
}

# 1. A forged hold of hers and her folder at the name it gives.
dead=$(sh -c 'echo $$')
for who in cxx kernel; do
    rm -rf "$base/lab/"* "$base/lab/".[!.]* "$base/home-$alice/.cache"
    as "$alice" sh -c 'echo old >"$1"' sh "$base/lab/out.txt"
    private_folder keep
    as "$bob" sh -c 'printf "%s\n" "tazmero write hold 2" "account $1" "host $(hostname)" \
        "machine $(cat /etc/machine-id)" "boot $(cat /proc/sys/kernel/random/boot_id)" \
        "pidns $(readlink /proc/self/ns/pid)" "process $2 5" "draft -" \
        "temporary .out.txt.writing-AAAAAA 00000000000000000000" "serial 00000000000000000000" end \
        >"$3"' sh "$alice" "$dead" "$base/lab/setup"
    as "$alice" cp "$base/lab/setup" "$base/lab/copy"
    copied="$(cat "$base/lab/copy")"
    as "$bob" mv "$base/lab/copy" "$base/lab/.out.txt.hold"
    as "$bob" mv "$base/lab/keep" "$base/lab/.out.txt.writing-AAAAAA"
    landed_or_told "$who" "$base/lab/out.txt" "new" "a forged hold"
    [ "$(cat "$base/lab/out.txt")" = new ] || fail "a forged hold: the $who writer did not write: $(cat "$base/err")"
    as "$alice" "$writer" start >/dev/null
    whole_secret "a forged hold ($who)"
    [ "$(cat "$base/lab/.out.txt.hold" 2>/dev/null)" = "$copied" ] ||
        fail "a forged hold: her copy at the hold's name was changed or removed by the $who writer"
done
echo "a forged hold and her folder at its temporary's name: each write landed, nothing else touched"

# 2. A watcher that puts her folder at each new temporary's name.
for who in cxx kernel; do
    rm -rf "$base/lab/"* "$base/lab/".[!.]*
    as "$alice" sh -c 'echo old >"$1"' sh "$base/lab/out.txt"
    private_folder keep
    rm -f "$base/stop"
    as "$bob" "$swapper" plant "$base/lab" .out.txt.writing- keep "$base/stop" >"$base/swaps" &
    watcher=$!
    sleep 0.2
    rounds=100
    [ "$who" = cxx ] || rounds=30
    for round in $(seq "$rounds"); do
        landed_or_told "$who" "$base/lab/out.txt" "round $round" "a watcher"
    done
    touch "$base/stop"
    wait "$watcher" || true
    whole_secret "a watcher ($who, $(cat "$base/swaps") swaps)"
    [ -z "$(find "$base/lab" -maxdepth 1 -name '.out.txt.hold*')" ] ||
        fail "a watcher ($who): a hold stayed: $(ls -A "$base/lab")"
done
echo "a watcher at the temporaries' names: each write landed or was told, her folder whole"

# 3. Her cache folder in the lab, his link to her own folder at its name.
rm -rf "$base/lab/"* "$base/lab/".[!.]*
as "$alice" mkdir -p "$base/home-$alice/birds/sightings" "$base/home-$alice/birds/writes"
for kept in sightings/a writes/b; do
    as "$alice" sh -c 'echo "my notes" >"$1"' sh "$base/home-$alice/birds/$kept"
done
chmod 0711 "$base/home-$alice"
as "$bob" ln -s "$base/home-$alice/birds" "$base/lab/tazmero"
as "$alice" env XDG_CACHE_HOME="$base/lab" "$writer" start >/dev/null
as "$alice" env XDG_CACHE_HOME="$base/lab" "$writer" write "$base/lab/f.txt" x 2>"$base/err" ||
    fail "a cache folder through his link: her write failed: $(cat "$base/err")"
[ "$(find "$base/home-$alice/birds" | sort | tr '\n' ' ')" = "$base/home-$alice/birds $base/home-$alice/birds/sightings $base/home-$alice/birds/sightings/a $base/home-$alice/birds/writes $base/home-$alice/birds/writes/b " ] ||
    fail "a cache folder through his link: her folder now holds $(find "$base/home-$alice/birds")"
chmod 0700 "$base/home-$alice"
echo "a cache folder through his link: her folder untouched"

# 4. Planted holds at the first names, removed once her first copy holds
# the third: her second copy still sees the first's.
for who in cxx kernel; do
    rm -rf "$base/lab/"* "$base/lab/".[!.]*
    as "$alice" sh -c 'echo old >"$1"' sh "$base/lab/f.txt"
    as "$bob" sh -c 'echo notes >"$1/.f.txt.hold"; echo notes >"$1/.f.txt.hold-2"' sh "$base/lab"
    start_slow "$alice" "$base/lab/f.txt" || fail "planted holds: her first copy did not write: $(cat "$base/first.err")"
    [ -e "$base/lab/.f.txt.hold-3" ] || fail "planted holds: the first copy holds $(ls -A "$base/lab")"
    as "$bob" rm -f "$base/lab/.f.txt.hold" "$base/lab/.f.txt.hold-2"
    refused_while_held "planted holds ($who)" "is writing it now ('.f.txt.hold-3' beside it says so)" \
        "$base/lab/f.txt" write "$who" "$base/lab/f.txt" second
done
echo "holds planted and removed: the second copy saw the first's hold at the third name"

# 5. Every name taken by his entries in a sticky folder.
mkdir -m 1777 "$base/sticky"
as "$alice" sh -c 'echo old >"$1"' sh "$base/sticky/f.txt"
as "$bob" sh -c 'for n in .f.txt.hold .f.txt.hold-2 .f.txt.hold-3 .f.txt.hold-4 .f.txt.hold-5 .f.txt.hold-6 .f.txt.hold-7 .f.txt.hold-8; do echo notes >"$1/$n"; done' sh "$base/sticky"
if write cxx "$base/sticky/f.txt" new 2>"$base/err"; then
    fail "every name taken: her write went on"
fi
grep -qF "are taken as well by entries of $bob's, which $alice cannot remove in this folder; write the file in another folder, or ask root, the folder's owner, to remove them" "$base/err" ||
    fail "every name taken: the words: $(cat "$base/err")"
[ "$(cat "$base/sticky/f.txt")" = old ] || fail "every name taken: the file changed"
echo "every name taken in a sticky folder: refused, in words that say whose and what she can do"

# 7. Her cache path through a folder he can write, at every level: he
# exchanges, in a loop, a link to her real folder at that level with a link
# to one of his that holds a record of a killed copy of hers whose line has
# no token and names her 0444 notes in her 0700 folder (and, in a second
# round, pipes where a record and a sighting are read). Each of her starts
# ends, with all it started, and her notes stay.
as "$alice" mkdir -m 0700 "$base/home-$alice/docs"
as "$alice" sh -c 'echo "my notes" >"$1"; chmod 0444 "$1"' sh "$base/home-$alice/docs/notes.txt"
dead=$(sh -c 'echo $$')
# forged_tree FOLDER PIPES: his folder FOLDER with writes/ holding his
# record, and sightings/; pipes in both where PIPES is "pipes".
forged_tree() {
    as "$bob" mkdir -p "$1/writes" "$1/sightings"
    as "$bob" sh -c 'printf "%s\n" "tazmero names being made 1" "machine $(cat /etc/machine-id)" \
        "host $(hostname)" "boot $(cat /proc/sys/kernel/random/boot_id)" \
        "pidns $(readlink /proc/self/ns/pid)" "process $2 5" >"$1/writes/$2.5.0badc0de"
        printf "+ %s\t%s\n" "$3" notes.txt >>"$1/writes/$2.5.0badc0de"
        [ "$4" != pipes ] || mkfifo "$1/writes/0.6.0badc0de" "$1/sightings/00000000000000aa"
        chmod -R a+rwX "$1"' sh "$1" "$dead" "$base/home-$alice/docs" "$2"
}
# exchange_loop NAME TARGET1 TARGET2: his loop that puts a link to TARGET1
# and one to TARGET2 at NAME in turn, each by a rename, until $base/stop:
# each stays a moment, long enough for a look to pass and a use to miss.
exchange_loop() {
    rm -f "$base/stop"
    as "$bob" sh -c 'n=0; while [ ! -e "$4" ]; do
        ln -sfn "$2" "$1.a" && mv -T "$1.a" "$1"; ln -sfn "$3" "$1.b" && mv -T "$1.b" "$1"
        n=$((n + 1)); done; echo "$n"' sh "$1" "$2" "$3" "$base/stop" >"$base/swaps" &
    exchanger=$!
}
# starts_through WHAT ENV...: 20 of her starts, with ENV, while he
# exchanges; then no process of hers is left (a start's clean-up blocked
# on a pipe of his would be), and her notes are there.
starts_through() {
    local what="$1" rc left
    shift
    for _ in $(seq 20); do
        rc=0
        as "$alice" env "$@" timeout 20 "$writer" start >/dev/null 2>"$base/err" || rc=$?
        [ "$rc" -eq 0 ] || fail "$what: a start ended with $rc: $(cat "$base/err")"
    done
    touch "$base/stop"
    wait "$exchanger" || true
    [ "$(cat "$base/swaps")" -gt 0 ] || fail "$what: his loop exchanged nothing"
    sleep 1
    left="$(pgrep -u "$alice" || true)"
    if [ -n "$left" ]; then
        fail "$what: processes of her starts still run: $(echo "$left" | tr '\n' ' ')"
        for pid in $left; do kill -9 "$pid" 2>/dev/null || true; done
    fi
    [ "$(cat "$base/home-$alice/docs/notes.txt" 2>/dev/null)" = "my notes" ] ||
        fail "$what: her notes are gone"
    as "$alice" sh -c 'rm -f "$1"; echo "my notes" >"$1"; chmod 0444 "$1"' sh "$base/home-$alice/docs/notes.txt"
}
levels=0
for level in up cache tazmero writes; do
    for round in record pipes; do
        rm -rf "$base/real" "$base/his"
        mkdir -m 0755 "$base/real" "$base/his"
        chown "$alice:" "$base/real"
        chown "$bob:" "$base/his"
        as "$alice" mkdir -m 0700 -p "$base/real/up/cache/tazmero/writes" "$base/real/up/cache/tazmero/sightings"
        # Her folders all the way, but the one above the level open to the
        # lab, sticky (he may rename only his own entries there, as in /tmp).
        case "$level" in
        up) above="$base/real" below="/cache/tazmero" ;;
        cache) above="$base/real/up" below="/tazmero" ;;
        tazmero) above="$base/real/up/cache" below="" ;;
        writes) above="$base/real/up/cache/tazmero" below="" ;;
        esac
        chgrp "$lab" "$above"
        chmod 3770 "$above"
        as "$alice" mv "$above/$level" "$above/$level.kept"
        if [ "$level" = writes ]; then
            forged_tree "$base/his" "$round"
            target="$base/his/writes"
        else
            forged_tree "$base/his/$level$below" "$round"
            target="$base/his/$level"
        fi
        exchange_loop "$above/$level" "$above/$level.kept" "$target"
        starts_through "a link exchanged at '$level' on her cache path ($round)" \
            XDG_CACHE_HOME="$base/real/up/cache"
    done
    levels=$((levels + 1))
done
rm -rf "$base/real"
# A home of hers the lab may write in: ~/.cache exchanged.
for round in record pipes; do
    rm -rf "$base/his" "$base/home-$alice/.cache" "$base/home-$alice/.cache-kept"
    mkdir -m 0755 "$base/his"
    chown "$bob:" "$base/his"
    as "$alice" mkdir -m 0700 -p "$base/home-$alice/.cache-kept/tazmero"
    forged_tree "$base/his/.cache/tazmero" "$round"
    chgrp "$lab" "$base/home-$alice"
    chmod 3770 "$base/home-$alice"
    exchange_loop "$base/home-$alice/.cache" "$base/home-$alice/.cache-kept" "$base/his/.cache"
    starts_through "a link exchanged at ~/.cache in a home the lab may write in ($round)"
    chmod 0700 "$base/home-$alice"
    chgrp "$alice" "$base/home-$alice"
done
rm -rf "$base/home-$alice/.cache" "$base/home-$alice/.cache-kept" "$base/his"
echo "links exchanged at $levels levels of her cache path and at ~/.cache: every start ended with all it started, her notes stayed"

# 6. Each through a view that shows every file as the viewer's own.
if command -v bindfs >/dev/null && [ -w /dev/fuse ]; then
    # shellcheck source=../../../tests/support/real_shares.sh
    source "$(dirname "$0")/../../../tests/support/real_shares.sh"
    trap 'real_shares_cleanup; remove_two_lab_accounts' EXIT
    mkdir -m 0777 "$base/shared"
    bindfs_view "$base/shared" "$base/view-$alice" "$alice" "$alice"
    bindfs_view "$base/shared" "$base/view-$bob" "$bob" "$bob"
    for first in "$alice" "$bob"; do
        second="$bob"
        [ "$first" = "$alice" ] || second="$alice"
        rm -rf "$base/shared/"* "$base/shared/".[!.]*
        start_slow "$first" "$base/view-$first/f.txt" ||
            fail "viewers' own: $first's copy did not write: $(cat "$base/first.err")"
        as "$second" "$writer" start >/dev/null
        refused_while_held "viewers' own ($first first)" \
            "$first's copy of the program (process .*) is writing it now" "$base/shared/f.txt" \
            as "$second" "$writer" write "$base/view-$second/f.txt" second
        [ "$(ls -A "$base/shared")" = f.txt ] || fail "viewers' own: left beside: $(ls -A "$base/shared")"
    done
    echo "views that show every file as the viewer's own: each refused while the other held the file"
else
    echo "views that show every file as the viewer's own: skipped: bindfs or /dev/fuse is missing"
fi

exit_with_failures
echo "holds and another account: ok"
