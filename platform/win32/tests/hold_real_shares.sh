#!/usr/bin/env bash
# The write's hold on real shares the test mounts itself: sshfs through a
# loopback sshd (its default options, and -o idmap=none), which numbers each
# name of a hard link apart, and a bindfs view that shows every file as
# nobody's (as a squashing NFS export or an SMB mount with uid= shows them).
# By each writer (the C++ one, and the kernel's, which writes through a
# hidden folder):
#   - every write lands, whole, a new file and a replaced one, and leaves
#     nothing beside the file;
#   - while one copy holds a file, another copy of the same user (through
#     the same view, or one through the view and one beside it) is refused,
#     both ways, in words that say a write is going on; the first one's file
#     is whole and nothing stays beside it.
#   hold_real_shares.sh HOLD_WRITER STAGE_DIR KERNEL_LIB [PRELOAD]
# Skips (77) where the shares cannot be mounted (root, /dev/fuse, sshd,
# sshfs and bindfs are needed).
set -euo pipefail
writer="$1" stage="$2" kernel="$3"
preload=(${4:+"$4"})
# shellcheck source=../../../tests/support/real_shares.sh
source "$(dirname "$0")/../../../tests/support/real_shares.sh"
# shellcheck source=writers.sh
source "$(dirname "$0")/writers.sh"
real_shares_possible || exit $?
base="$(mktemp -d)"
trap 'rm -rf "$base"' EXIT
real_shares_start "$base" || exit $?
export XDG_CACHE_HOME="$base/cache"
failures=0
fail() {
    echo "hold on real shares: $*" >&2
    failures=$((failures + 1))
}

# write WHO FILE TEXT: one whole write, by the C++ writer or the kernel's.
write() {
    case "$1" in
    cxx) "$writer" write "$2" "$3" ;;
    kernel)
        kernel_write_command "$2" "$3"
        "${command[@]}"
        ;;
    esac
}
# beside FOLDER: what stands in FOLDER besides its files (holds, temporaries).
beside() { ls -A "$1" | grep '^\.' || true; }

# 1. Every write lands on the share, and leaves nothing beside it.
# lands KIND POINT BACKING
lands() {
    local kind="$1" point="$2" backing="$3" who text
    for who in cxx kernel; do
        for text in "new $who" "replaced $who"; do
            if ! write "$who" "$point/rec-$who.txt" "$text" 2>"$base/err"; then
                fail "$kind: the $who writer's '$text' failed: $(cat "$base/err")"
            fi
            [ "$(cat "$backing/rec-$who.txt" 2>/dev/null)" = "$text" ] ||
                fail "$kind: the $who writer's file holds '$(cat "$backing/rec-$who.txt" 2>/dev/null)', not '$text'"
        done
    done
    [ -z "$(beside "$backing")" ] || fail "$kind: left beside the files: $(beside "$backing")"
}

# 2. Two copies: the first holds the file, the second is refused.
# refused KIND FIRST SECOND BACKING: FIRST and SECOND are the file's paths
# as each copy sees it.
refused() {
    local kind="$1" first="$2" second="$3" backing="$4" who
    for who in cxx kernel; do
        rm -rf "$base/flags"
        mkdir "$base/flags"
        "$writer" slow "$first" "first" "$base/flags" 2>"$base/first.err" &
        local holder=$!
        for _ in $(seq 400); do
            [ -e "$base/flags/ready" ] || [ -e "$base/flags/refused" ] && break
            sleep 0.05
        done
        if [ ! -e "$base/flags/ready" ]; then
            fail "$kind: the first copy did not get to write: $(cat "$base/first.err")"
            touch "$base/flags/release"
            wait "$holder" || true
            continue
        fi
        if write "$who" "$second" "second" 2>"$base/err"; then
            fail "$kind: the $who writer wrote while another copy held the file"
        elif ! grep -q "is writing it now" "$base/err"; then
            fail "$kind: the $who writer was refused without saying a write goes on: $(cat "$base/err")"
        fi
        touch "$base/flags/release"
        wait "$holder" || fail "$kind: the first copy failed: $(cat "$base/first.err")"
        [ "$(cat "$backing/$(basename "$first")")" = "first" ] ||
            fail "$kind: the first copy's file holds '$(cat "$backing/$(basename "$first")")'"
        [ -z "$(beside "$backing")" ] || fail "$kind: left beside the file: $(beside "$backing")"
    done
}

for options in "" "-o idmap=none"; do
    kind="sshfs${options:+ $options}"
    mkdir -p "$base/backing-ssh"
    # shellcheck disable=SC2086
    sshfs_mount "$(id -un)" "$base/backing-ssh" "$base/ssh" $options || {
        fail "$kind could not be mounted"
        continue
    }
    lands "$kind" "$base/ssh" "$base/backing-ssh"
    refused "$kind" "$base/ssh/held.txt" "$base/ssh/held.txt" "$base/backing-ssh"
    real_unmount "$base/ssh"
    rm -rf "$base/backing-ssh"
    echo "$kind: every write lands; a second copy is refused while the first holds the file"
done

mkdir -p "$base/backing"
chmod 0777 "$base/backing"
bindfs_view "$base/backing" "$base/view" nobody nogroup || exit 1
lands "bindfs --force-user=nobody" "$base/view" "$base/backing"
refused "bindfs, both through the view" "$base/view/held.txt" "$base/view/held.txt" "$base/backing"
refused "bindfs, the first through the view" "$base/view/held.txt" "$base/backing/held.txt" "$base/backing"
refused "bindfs, the second through the view" "$base/backing/held.txt" "$base/view/held.txt" "$base/backing"
echo "bindfs --force-user=nobody: every write lands; a second copy is refused both ways"

[ "$failures" -eq 0 ] || exit 1
echo "hold on real shares: ok"
