#!/usr/bin/env bash
# A write killed at every step of its hold and its temporary (SIGKILL
# before each system call it makes on the file's folder, by strace's fault
# injection), by each writer (the C++ one, the kernel's, which writes
# through a hidden folder, and an analysis run's, which has a writer make the
# file by name in a hidden folder and then puts it in place), in a local folder (holds made as files of no
# name) and on a test share (holds made under a private name first): the
# file is old or new, whole; the next write of it goes on at once, however
# little the killed one made (a hold appears whole or not at all, and names
# its temporary before that is made); and the next start, before any write
# of the file, leaves nothing beside it.
#   hold_kills.sh HOLD_WRITER STAGE_DIR KERNEL_LIB [TESTFS [PRELOAD]]
# PRELOAD (LD_PRELOAD=...) is given to perl in a sanitized build, whose
# libraries perl loads.
# Then: 10 writes killed where no record of them is kept (throwaway homes,
# a cache cleared), and a write at once; a save on a full disk (a small
# tmpfs); two starts after a killed write on a share that then stops
# answering.
# Skips (77) without strace; the share's half without root and /dev/fuse.
set -euo pipefail
writer="$1" stage="$2" kernel="$3"
export TESTFS="${4:-}"
preload=(${5:+"$5"})
# shellcheck source=../../../tests/support/test_share.sh
source "$(dirname "$0")/../../../tests/support/test_share.sh"
# shellcheck source=writers.sh
source "$(dirname "$0")/writers.sh"
if ! command -v strace >/dev/null || ! strace -qq -o /dev/null -e inject=getpid:retval=1 true 2>/dev/null; then
    echo "skipped: strace cannot inject faults here"
    exit 77
fi
base="$(mktemp -d)"
cleanup() {
    [ -d "$base/share" ] && share_unmount "$base/share"
    # Looked at as a folder no more once its connection is ended.
    share_unmount "$base/blocking"
    mountpoint -q "$base/full" 2>/dev/null && umount -l "$base/full"
    rm -rf "$base"
}
trap cleanup EXIT
export XDG_CACHE_HOME="$base/cache"
failures=0
fail() {
    echo "hold kills: $*" >&2
    failures=$((failures + 1))
}

# command_of WRITER FILE TEXT: the command of one write, by the C++ writer
# or the kernel's, as one process (strace counts each process's calls).
command_of() {
    case "$1" in
    cxx) command=("$writer" write "$2" "$3") ;;
    named) command=("$writer" named "$2" "$3") ;;
    kernel) kernel_write_command "$2" "$3" ;;
    esac
}

# The calls a write makes on the folder and what is in it, each as its
# name and its count among the process's calls of that name.
steps_of() {
    local who="$1" folder="$2"
    command_of "$who" "$folder/rec.quf" dry
    strace -qq -y -o "$base/trace" \
        -e trace=openat,mkdir,mkdirat,linkat,renameat2,rename,renameat,unlinkat,unlink,rmdir,write,pwrite64,fchmod,ftruncate,fsync,fdatasync,flock \
        "${command[@]}" >/dev/null 2>&1 || true
    awk -v folder="$folder" '
        /^[a-z0-9_]+\(/ { name = $0; sub(/\(.*/, "", name); seen[name]++; if (index($0, folder)) print name, seen[name] }
    ' "$base/trace"
}

# try_place PLACE FOLDER WRITER...: each writer killed at each step in FOLDER.
try_place() {
    local place="$1" folder="$2"
    shift 2
    for who in "$@"; do
        printf 'old' >"$folder/rec.quf"
        local steps killed=0
        steps="$(steps_of "$who" "$folder")"
        [ -n "$steps" ] || { fail "$place, $who: no step of the write was seen"; continue; }
        "$writer" write "$folder/rec.quf" old || fail "$place, $who: the dry run left the file held"
        while read -r call when; do
            command_of "$who" "$folder/rec.quf" new
            # strace ends as its process did; the shell that waits for it
            # says "Killed" only where nobody reads it.
            (strace -qq -o /dev/null -e inject="$call":signal=SIGKILL:when="$when" "${command[@]}" \
                >/dev/null 2>&1 || true) 2>/dev/null
            killed=$((killed + 1))
            local now left
            now="$(cat "$folder/rec.quf")"
            [ "$now" = old ] || [ "$now" = new ] || fail "$place, $who, killed at $call #$when: the file holds '$now'"
            # The next start removes what the killed write left, with no
            # write of the file; a next write of it goes on at once.
            "$writer" start >/dev/null
            left="$(ls -A "$folder")"
            [ "$left" = rec.quf ] || fail "$place, $who, killed at $call #$when: left beside the file: $(echo "$left" | tr '\n' ' ')"
            if ! "$writer" write "$folder/rec.quf" old 2>"$base/why"; then
                fail "$place, $who, killed at $call #$when: the next write was refused: $(cat "$base/why")"
            fi
            [ "$(cat "$folder/rec.quf")" = old ] || fail "$place, $who, killed at $call #$when: the next write is not in place"
        done <<<"$steps"
        echo "$place, $who: killed before each of its $killed calls on the folder; the next write went on and the next start left nothing"
    done
}

# The kernel's writer makes its hold as the C++ one does; its temporary is a
# folder: it is killed on the share, where the hold is made under a private
# name first (in the local folder where there is no share).
mkdir "$base/local" "$base/backing"
rc=0
share_mount "$base/backing" "$base/share" flock=local || rc=$?
if [ "$rc" -eq 0 ]; then
    try_place "a local folder" "$base/local" cxx named
    try_place "a share" "$base/share" cxx kernel named
else
    try_place "a local folder" "$base/local" cxx kernel named
fi

# Writes killed where no record of them is kept (a throwaway home each, the
# cache cleared after the crash), 10 in a row, by the C++ writer (killed
# while it holds the file) and by one that writes in a hidden folder
# (killed as it puts its file in place): the next write, with a cache
# cleared again, goes on at once, and leaves nothing: the hidden folders go
# with the holds that keep their token, the temporary files with the holds
# whose token their names carry.
mkdir "$base/throwaway"
for who in cxx named; do
    rm -rf "${base:?}/throwaway/"* "$base/throwaway/".[!.]*
    printf 'old' >"$base/throwaway/f.txt"
    for kill in $(seq 10); do
        cache="$(mktemp -d)"
        if [ "$who" = cxx ]; then
            rm -rf "$base/flags"
            mkdir "$base/flags"
            XDG_CACHE_HOME="$cache" "$writer" slow "$base/throwaway/f.txt" new "$base/flags" 2>"$base/why" &
            slow=$!
            for _ in $(seq 200); do
                [ -e "$base/flags/ready" ] || [ -e "$base/flags/refused" ] && break
                sleep 0.05
            done
            [ -e "$base/flags/ready" ] || fail "throwaway homes, $who, kill $kill: the write was refused: $(cat "$base/why")"
            kill -9 "$slow" 2>/dev/null || true
            wait "$slow" 2>/dev/null || true
        else
            command_of named "$base/throwaway/f.txt" new
            (XDG_CACHE_HOME="$cache" strace -qq -o /dev/null -e inject=rename,renameat,renameat2:signal=SIGKILL \
                "${command[@]}" >/dev/null 2>&1 || true) 2>/dev/null
        fi
        rm -rf "$cache"
    done
    [ "$(cat "$base/throwaway/f.txt")" = old ] || fail "throwaway homes, $who: the file holds '$(cat "$base/throwaway/f.txt")'"
    cache="$(mktemp -d)"
    XDG_CACHE_HOME="$cache" "$writer" write "$base/throwaway/f.txt" after 2>"$base/why" ||
        fail "throwaway homes, $who: the write after 10 kills was refused: $(cat "$base/why")"
    rm -rf "$cache"
    [ "$(cat "$base/throwaway/f.txt")" = after ] || fail "throwaway homes, $who: the write after the kills is not in place"
    left="$(cd "$base/throwaway" && ls -A | grep -v '^f\.txt$' || true)"
    [ -z "$left" ] || fail "throwaway homes, $who: left beside the file: $(echo "$left" | tr '\n' ' ')"
done
echo "10 writes killed with no record of them, by each writer: the next write went on, nothing left"

# A save on a full disk (a small tmpfs, filled): every writer fails in
# words, and leaves nothing beside the file.
if [ "$(id -u)" -eq 0 ] && mkdir "$base/full" && mount -t tmpfs -o size=256k,mode=0700 tmpfs "$base/full" 2>/dev/null; then
    printf 'kept' >"$base/full/root.cfg"
    dd if=/dev/zero of="$base/full/filler" bs=4k 2>/dev/null || true
    for who in cxx named kernel; do
        command_of "$who" "$base/full/root.cfg" "$(head -c 20000 /dev/zero | tr '\0' x)"
        if "${command[@]}" >/dev/null 2>"$base/why"; then
            fail "a full disk, $who: the save went on"
        elif ! [ -s "$base/why" ]; then
            fail "a full disk, $who: the save failed without words"
        fi
        [ "$(cat "$base/full/root.cfg")" = kept ] || fail "a full disk, $who: the file holds '$(cat "$base/full/root.cfg")'"
        left="$(ls -A "$base/full" | tr '\n' ' ')"
        [ "$left" = "filler root.cfg " ] || fail "a full disk, $who: left: $left"
    done
    umount "$base/full"
    echo "a save on a full disk, by each writer: refused in words, nothing left beside the file"
else
    echo "a save on a full disk: skipped: a small tmpfs cannot be mounted here (needs root)"
fi

# A start after a killed write on a share that then stops answering: the
# start's clean-up waits on the share in a process of its own, which keeps
# no lock and no pipe of the start's: the start ends within moments, a
# "$(...)" that reads its output too, and a second start is not told that a
# copy runs.
mkdir "$base/backing2" "$base/blocking"
rc=0
share_mount "$base/backing2" "$base/blocking" "flock=local,delay=20000,delayflag=$base/stalled" || rc=$?
if [ "$rc" -eq 0 ]; then
    printf 'old' >"$base/blocking/g.txt"
    rm -rf "$base/flags"
    mkdir "$base/flags"
    "$writer" slow "$base/blocking/g.txt" new "$base/flags" 2>"$base/why" &
    slow=$!
    for _ in $(seq 200); do
        [ -e "$base/flags/ready" ] || [ -e "$base/flags/refused" ] && break
        sleep 0.05
    done
    kill -9 "$slow" 2>/dev/null || true
    wait "$slow" 2>/dev/null || true
    [ -e "$base/flags/ready" ] || fail "a share that stops: the write was refused: $(cat "$base/why")"
    # Ended by the test at the latest 40 s on: every wait on it ends then.
    connection="$(mountpoint -d "$base/blocking" | cut -d: -f2)"
    # A forced unmount of a FUSE file system ends its connection too.
    abort_share() {
        if [ -w "/sys/fs/fuse/connections/$connection/abort" ]; then
            echo 1 >"/sys/fs/fuse/connections/$connection/abort"
        else
            umount -f "$base/blocking" 2>/dev/null || true
        fi
    }
    (
        trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
        sleep 40 &
        sleeper=$!
        wait "$sleeper"
        abort_share
    ) >/dev/null 2>&1 &
    watchdog=$!
    touch "$base/stalled"
    groups=()
    for start in first second; do
        began=$SECONDS
        rc=0
        # The first writes to a file, so that the second, read through a
        # pipe, meets whatever the first's clean-up still holds.
        if [ "$start" = first ]; then
            setsid sh -c 'echo $$ >"$1"; exec "$2" start "$3"' sh "$base/group" "$writer" "$base/one.lock" \
                >"$base/first.out" || rc=$?
            out="$(cat "$base/first.out")"
        else
            out="$(setsid sh -c 'echo $$ >"$1"; exec "$2" start "$3"' sh "$base/group" "$writer" "$base/one.lock")" || rc=$?
        fi
        groups+=("$(cat "$base/group")")
        took=$((SECONDS - began))
        [ "$rc" -eq 0 ] || fail "a share that stops: the $start start ended with $rc"
        [ "$took" -le 12 ] || fail "a share that stops: the $start start's \$(...) returned after $took s"
        [ -n "$out" ] || fail "a share that stops: the $start start printed nothing"
    done
    # The clean-ups still waiting on the share, each in its start's group.
    abort_share
    kill "$watchdog" 2>/dev/null || true
    for group in "${groups[@]}"; do kill -9 -- "-$group" 2>/dev/null || true; done
    rm -f "$base/stalled"
    share_unmount "$base/blocking"
    echo "a share that stops answering: two starts each ended within moments, \$(...) returned, neither told that a copy runs"
fi

[ "$failures" -eq 0 ] || exit 1
echo "hold kills: ok"
