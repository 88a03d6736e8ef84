#!/usr/bin/env bash
# The writers on an SMB share the test serves itself (a samba of its own in a
# network of its own, where nothing else listens) and mounts through
# libsmbclient (smbnetfs), which refuses to rename over or remove a file
# that is open, and removes the old file before a rename that then fails.
# By each writer (the C++ one through its descriptor, one that makes its own
# file by name as an analysis run does, and the kernel's):
#   - in the share's own folder and in a folder made through the share
#     (which shows as the user's alone, where the writer writes beside the
#     file): a new file and a replaced one land whole, and nothing is left
#     beside them;
#   - a file another program holds open there: the write is refused in words
#     that name the share's refusal (not another write that goes on), the
#     old file whole, nothing left beside it.
#   hold_smb_share.sh HOLD_WRITER STAGE_DIR KERNEL_LIB [PRELOAD]
# Skips (77) where the share cannot be served or mounted (root, /dev/fuse,
# smbd, smbnetfs, unshare, nsenter and ip are needed).
set -euo pipefail
writer="$1" stage="$2" kernel="$3"
preload=(${4:+"$4"})
# shellcheck source=writers.sh
source "$(dirname "$0")/writers.sh"
if [ "$(id -u)" -ne 0 ] || [ ! -w /dev/fuse ]; then
    echo "an SMB share: skipped: serving and mounting it needs root and /dev/fuse"
    exit 77
fi
for tool in /usr/sbin/smbd smbnetfs unshare nsenter ip fusermount3; do
    if ! command -v "$tool" >/dev/null; then
        echo "an SMB share: skipped: $tool is missing (the packages samba and smbnetfs)"
        exit 77
    fi
done
base="$(mktemp -d)"
network="" server="" client=""
cleanup() {
    fusermount3 -u -z "$base/smb" 2>/dev/null || true
    # samba's own processes end with it at once; nothing of theirs is kept.
    for process in "$client" "$server" "$network"; do
        [ -n "$process" ] && kill -KILL "$process" 2>/dev/null
    done
    rm -rf "$base"
    return 0
}
trap cleanup EXIT
export XDG_CACHE_HOME="$base/cache"
failures=0
fail() {
    echo "an SMB share: $*" >&2
    failures=$((failures + 1))
}

# A network of the test's own, with only its loopback: samba's port there
# is nobody else's.
unshare -n sleep 100000 &
network=$!
disown "$network"
in_network() { nsenter --net="/proc/$network/ns/net" "$@"; }
for _ in $(seq 50); do in_network ip link set lo up 2>/dev/null && break; sleep 0.05; done
mkdir -p "$base/samba"/{private,lock,state,cache,run} "$base/home/.smb" "$base/backing"
chmod 0777 "$base/backing"
cat >"$base/samba/smb.conf" <<CONF
[global]
  smb ports = 445
  interfaces = 127.0.0.1
  bind interfaces only = yes
  private dir = $base/samba/private
  lock directory = $base/samba/lock
  state directory = $base/samba/state
  cache directory = $base/samba/cache
  pid directory = $base/samba/run
  ncalrpc dir = $base/samba/run/ncalrpc
  log file = $base/samba/log
  passdb backend = tdbsam:$base/samba/private/passdb.tdb
  server role = standalone server
  map to guest = Bad User
  disable netbios = yes
  server min protocol = SMB2
  load printers = no
  printing = bsd
  printcap name = /dev/null
  disable spoolss = yes
[lab]
  path = $base/backing
  read only = no
  guest ok = yes
  force user = $(id -un)
CONF
in_network /usr/sbin/smbd -F --no-process-group -s "$base/samba/smb.conf" </dev/null >"$base/samba/out" 2>&1 &
server=$!
disown "$server"
printf '[global]\n  client min protocol = SMB2\n  workgroup = WORKGROUP\n' >"$base/home/.smb/smb.conf"
printf 'smb_query_browsers false\nauth "guest" ""\n' >"$base/home/.smb/smbnetfs.conf"
chmod 0600 "$base/home/.smb/smbnetfs.conf"
mkdir "$base/smb"
share="$base/smb/127.0.0.1/lab"
for _ in $(seq 100); do
    if [ -z "$client" ] && in_network ss -Hltn 2>/dev/null | grep -q ':445 '; then
        HOME="$base/home" in_network smbnetfs "$base/smb" -f \
            -o "config=$base/home/.smb/smbnetfs.conf,smb_query_browsers=false,log_file=$base/smbnetfs.log" \
            </dev/null >/dev/null 2>&1 &
        client=$!
        disown "$client"
    fi
    [ -n "$client" ] && ls "$share" >/dev/null 2>&1 && break
    sleep 0.1
done
if ! ls "$share" >/dev/null 2>&1; then
    echo "an SMB share: skipped: the test's share could not be served or mounted: $(tail -3 "$base/samba/log" "$base/smbnetfs.log" 2>/dev/null)"
    exit 77
fi

# beside FOLDER: what stands in FOLDER besides its files (holds, temporaries).
beside() { ls -A "$1" | grep '^\.' || true; }

mkdir "$share/made"
for place in "" made; do
    point="$share${place:+/$place}" backing="$base/backing${place:+/$place}"
    kind="the share's ${place:-own} folder"
    [ -n "$place" ] && kind="a folder made through the share ($(stat -c %a "$point" 2>&1))"
    before=$failures
    for who in cxx named kernel; do
        for text in "new $who" "replaced $who"; do
            one_write "$who" "$point/rec-$who.txt" "$text" 2>"$base/err" ||
                fail "$kind: the $who writer's '$text' failed: $(cat "$base/err")"
            [ "$(cat "$backing/rec-$who.txt" 2>/dev/null)" = "$text" ] ||
                fail "$kind: the $who writer's file holds '$(cat "$backing/rec-$who.txt" 2>/dev/null)', not '$text'"
        done
    done
    [ -z "$(beside "$backing")" ] || fail "$kind: left beside the files: $(beside "$backing" | tr '\n' ' ')"
    [ "$failures" != "$before" ] || echo "$kind: every writer's new and replaced file landed, nothing left beside"
done

# A file another program holds open on the share.
before=$failures
for who in cxx named kernel; do
    echo "kept $who" >"$base/backing/open-$who.txt"
    exec 3<"$share/open-$who.txt"
    if one_write "$who" "$share/open-$who.txt" "new" 2>"$base/err"; then
        # A share that lets it be replaced after all is no failure.
        echo "a file held open: the $who writer replaced it (the share allowed it)"
    else
        grep -q "refused to replace it while it is open (device or resource busy), as an SMB share does" "$base/err" ||
            fail "a file held open: the $who writer's words: $(cat "$base/err")"
        ! grep -q "is writing it now" "$base/err" ||
            fail "a file held open: the $who writer told of a write going on: $(cat "$base/err")"
        [ "$(cat "$base/backing/open-$who.txt" 2>/dev/null)" = "kept $who" ] ||
            fail "a file held open: after the $who writer it holds '$(cat "$base/backing/open-$who.txt" 2>/dev/null)'"
    fi
    exec 3<&-
    [ -z "$(beside "$base/backing")" ] || fail "a file held open: the $who writer left beside it: $(beside "$base/backing")"
done
[ "$failures" != "$before" ] ||
    echo "a file held open on the share: each writer refused in the share's words, the old file whole"

[ "$failures" -eq 0 ] || exit 1
echo "an SMB share: ok"
