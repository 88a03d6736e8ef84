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
[ "$failures" -eq 0 ] || exit 1
echo "hold kills: ok"
