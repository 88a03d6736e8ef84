#!/usr/bin/env bash
# Through the real program: one copy per user and data folder whatever the
# environment of each start says; homes that are read-only, full, unset,
# reached through a link or named in Latin-1; names the temporary folder
# holds that another account made first; start files by relative and Latin-1
# names; a workspace the user may not read.
#
# Rows that need a mount of their own (read-only or full homes, a temporary
# folder of their own) run in a private mount namespace, and are left out
# where the system allows none.
set -euo pipefail
stage="$(cd "$1" && pwd)"
base="$(mktemp -d)"
trap 'rm -rf "$base"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_CACHE_HOME XDG_CONFIG_HOME
program="$stage/tazmero"
uid="$(id -u)"
failures=0
fail() {
    echo "homes and names: $*" >&2
    failures=$((failures + 1))
}
# Says what a row showed when it added no failure since `mark`.
mark=0
begin() { mark=$failures; }
passed() { [ "$failures" -ne "$mark" ] || echo "  $*"; }
cr() { printf '%s\r\n' "$@"; }

# A script that holds its copy running until the test releases it.
cr 'Sub Main()' "    Open GetParam(1) For Output As #1" '    Close #1' '    Dim i As Integer' \
    '    Do While Not Application.FileExists(GetParam(2)) And i < 300' \
    '        Application.Sleep 100' '        i = i + 1' '    Loop' 'End Sub' >"$base/hold.bas"
cr 'Sub Main()' '    Debug.Print "ran"' 'End Sub' >"$base/ran.bas"

# two_copies <row> <env of the first> -- <env of the second>: the first
# holds, the second must end with code 3 without running its script.
two_copies() {
    local row="$1" first=() second=()
    shift
    while [ "$1" != "--" ]; do first+=("$1"); shift; done
    shift
    second=("$@")
    local running="$base/running.$$.$RANDOM" release="$base/release.$$.$RANDOM"
    env "${first[@]}" "$program" /Q "/S$base/hold.bas" /X "$running" "$release" \
        >"$base/first.out" 2>"$base/first.err" &
    local pid=$!
    for _ in $(seq 300); do [ -e "$running" ] && break; sleep 0.05; done
    if [ ! -e "$running" ]; then
        fail "$row: the first copy did not start: $(cat "$base/first.err")"
        : >"$release"; wait "$pid" || true
        return
    fi
    local rc=0
    env "${second[@]}" timeout 60 "$program" /Q "/S$base/ran.bas" /X >"$base/out" 2>"$base/err" || rc=$?
    : >"$release"
    # A home the workspace cannot be saved in fails the run, saying so.
    local first_rc=0
    wait "$pid" || first_rc=$?
    [ "$first_rc" -eq 0 ] || { [ "$first_rc" -eq 1 ] &&
        grep -q "The workspace could not be saved to" "$base/first.err"; } ||
        fail "$row: the first copy failed: $(cat "$base/first.err")"
    [ "$rc" -eq 3 ] || fail "$row: the second copy ended with $rc: $(cat "$base/err")"
    ! grep -q ran "$base/out" || fail "$row: the second copy ran its script"
    echo "  $row: second copy refused (code $rc)"
}

home="$base/home"
mkdir -m 0700 "$home" "$base/run"
ln -s "$home" "$base/home-link"
mkdir -m 0755 "$base/rootcache" && chown 65534:65534 "$base/rootcache" 2>/dev/null || true
echo "Two starts of the same user in different environments:"
two_copies "XDG_RUNTIME_DIR set, then unset" HOME="$home" XDG_RUNTIME_DIR="$base/run" -- \
    -u XDG_RUNTIME_DIR HOME="$home"
two_copies "XDG_RUNTIME_DIR unset, then set" -u XDG_RUNTIME_DIR HOME="$home" -- \
    HOME="$home" XDG_RUNTIME_DIR="$base/run"
two_copies "XDG_RUNTIME_DIR ending in /" HOME="$home" XDG_RUNTIME_DIR="$base/run" -- \
    HOME="$home" XDG_RUNTIME_DIR="$base/run/"
two_copies "HOME through a link" HOME="$home" -- HOME="$base/home-link"
two_copies "a cache folder not usable" HOME="$home" -- HOME="$home" XDG_CACHE_HOME="$base/rootcache"
cr 'Sub Main()' '    Debug.Print Application.ConfigDir' 'End Sub' >"$base/where.bas"

# Rows in a namespace of their own: a temporary folder, a runtime folder and
# homes mounted for the row.
if unshare -m --propagation private true 2>/dev/null; then
    cat >"$base/mounted.sh" <<'INNER'
set -euo pipefail
program="$2" uid="$3" failures=0
# A temporary folder of its own hides the test's folder: it is reached
# through /mnt from here on.
mount -t tmpfs -o mode=0755 tmpfs /mnt
mkdir /mnt/base
mount --bind "$1" /mnt/base
base=/mnt/base
# A checkout under /tmp is bound back in at its own place, so the program,
# its libraries and its kernel are found where they were built.
top=""
case "$program" in
/tmp/*/*)
    rest="${program#/tmp/}"
    top="/tmp/${rest%%/*}"
    mkdir /mnt/outer
    mount --bind /tmp /mnt/outer
    ;;
esac
mount -t tmpfs -o mode=1777 tmpfs /tmp
if [ -n "$top" ]; then
    mkdir "$top"
    mount --bind "/mnt/outer/${top#/tmp/}" "$top"
fi
mount -t tmpfs -o mode=0755 tmpfs /run/user 2>/dev/null || true
status=0
check() { echo "  $1"; }
bad() { echo "homes and names: $1" >&2; status=1; }
# Names another account made first in the temporary folder.
mkdir /tmp/tazmero-$uid && ln -s / /tmp/tazmero-$uid-aaaaaa && echo x >/tmp/tazmero-$uid-bbbbbb
chown -h 65534:65534 /tmp/tazmero-$uid /tmp/tazmero-$uid-aaaaaa /tmp/tazmero-$uid-bbbbbb 2>/dev/null || true
# A read-only home never used, and a full one already used.
mkdir -m 0700 /tmp/ro /tmp/full
mount -t tmpfs -o ro,mode=0700 tmpfs /tmp/ro
mount -t tmpfs -o size=64k,nr_inodes=64,mode=0700 tmpfs /tmp/full
mkdir -p /tmp/full/Documents/Kavro/Tazmero/Users
for i in $(seq 100); do { : >/tmp/full/f$i; } 2>/dev/null || break; done
for row in "/tmp/ro read-only" "/tmp/full full"; do
    set -- $row
    rc=0
    HOME="$1" timeout 60 "$program" /Q "/S$base/ran.bas" /X >"$base/out" 2>"$base/err" || rc=$?
    # The script runs; the workspace it cannot save fails the run, saying why.
    if [ "$rc" -eq 1 ] && grep -q ran "$base/out" &&
        grep -q "The workspace could not be saved to $1/" "$base/err"; then
        check "a $2 home, no XDG_RUNTIME_DIR, fallback names taken: the start runs, the unsaved workspace fails it"
    else
        bad "a $2 home: the start ended with $rc: $(cat "$base/err")"
    fi
done
[ -z "$(find /tmp -maxdepth 1 -name "tazmero-$uid-*" -user "$uid" -perm 0700 -type d)" ] &&
    bad "no folder of the user's own was made in /tmp"
# The other starts find the lock there.
. "$base/two_copies.sh"
two_copies "a read-only home, both without XDG_RUNTIME_DIR" -u XDG_RUNTIME_DIR HOME=/tmp/ro -- HOME=/tmp/ro
# HOME unset: the account's home (here a folder of the row's own mounted on
# it) holds the data, and a start with HOME set to it is the same copy.
account_home="$(getent passwd "$uid" | cut -d: -f6)"
if [ -d "$account_home" ] && mount -t tmpfs -o mode=0700 tmpfs "$account_home"; then
    with="$(HOME="$account_home" "$program" /Q "/S$base/where.bas" /X 2>/dev/null)"
    without="$(env -u HOME "$program" /Q "/S$base/where.bas" /X 2>/dev/null)"
    if [ "$with" = "$without" ] && [ "$without" = "$account_home/Documents/Kavro/Tazmero/Users" ]; then
        check "HOME unset: the data folder is the account's, $without"
    else
        bad "HOME unset: data in '$without', with HOME in '$with'"
    fi
    two_copies "HOME unset, then set to the account's home" -u HOME -- HOME="$account_home"
    umount "$account_home"
fi
# With no place left (no folder of the user's own in /tmp either), the
# start is refused and says why.
rm -rf /tmp/tazmero-*
mount -o remount,ro /tmp
for row in "/tmp/ro Read-only file system" "/tmp/full No space left on device"; do
    set -- $row
    home="$1"
    shift
    rc=0
    HOME="$home" timeout 60 "$program" /Q "/S$base/ran.bas" /X >"$base/out" 2>"$base/err" || rc=$?
    if [ "$rc" -eq 1 ] && grep -q "'$home/Documents/Kavro/Tazmero.*$*" "$base/err"; then
        check "no place at all: refused with the cause: $(cat "$base/err")"
    else
        bad "no place at all, $home: ended with $rc: $(cat "$base/err")"
    fi
done
[ "$failures" -eq 0 ] || status=1
exit $status
INNER
    declare -f two_copies fail >"$base/two_copies.sh"
    unshare -m --propagation private bash "$base/mounted.sh" "$base" "$program" "$uid" ||
        fail "the rows with mounts of their own failed"
else
    echo "  read-only and full homes, names taken in /tmp: left out (no mount namespace here)"
fi

echo "Starts and names:"
export HOME="$home" XDG_RUNTIME_DIR="$base/run"
cfg="$home/Documents/Kavro/Tazmero/Users/$(id -un).cfg"
example="$stage/Examples/StrainGaugeRecording.quf"
mkdir "$base/data"
cp "$example" "$base/data/X.quf"
cp "$example" "$base/data/Mess$(printf '\xfc')ng.quf"
latin="$base/data/Mess$(printf '\xfc')ng.quf"
# What the next start finds in the channel list: the count, and each file.
cr 'Sub Main()' '    Dim i As Integer' '    Debug.Print ChannelsList.Count' \
    '    For i = 1 To ChannelsList.Count' '        Debug.Print ChannelsList.Item(i).FilePath' \
    '    Next i' 'End Sub' >"$base/count.bas"
listed_from_root() { (cd / && "$program" /Q "/S$base/count.bas" /X 2>/dev/null) || true; }
count_from_root() { listed_from_root | head -n 1; }

begin
# A start file by a relative name is kept by its full path.
(cd "$base/data" && QT_QPA_PLATFORM=offscreen TZ_SCREENSHOT="$base/shot.png" \
    "$stage/tazmero_screenshot" X.quf /Q >/dev/null 2>"$base/err") ||
    fail "the start with X.quf failed: $(cat "$base/err")"
grep -qF "$base/data/X.quf" "$cfg" || fail "the workspace does not hold $base/data/X.quf"
[ "$(count_from_root)" -gt 0 ] || fail "a start from / finds no channels of X.quf"
passed "cd data && tazmero X.quf: kept as $base/data/X.quf, found from /"

begin
# A start file named in Latin-1 replaces the list.
QT_QPA_PLATFORM=offscreen TZ_SCREENSHOT="$base/shot.png" \
    "$stage/tazmero_screenshot" "$latin" /Q >/dev/null 2>&1 || fail "the start with the Latin-1 name failed"
listed="$(listed_from_root | tail -n +2 | sort -u)"
# Debug.Print shows a name's bytes as their characters, in UTF-8.
[ "$listed" = "$base/data/Mess$(printf '\xc3\xbc')ng.quf" ] || fail "after the Latin-1 start file the list holds: $listed"
passed "a Latin-1 start file: replaces the list, kept as its bytes"
begin
cr 'Sub Main()' '    Debug.Print Application.FileExists(GetParam(1))' 'End Sub' >"$base/exists.bas"
[ "$("$program" /Q "/S$base/exists.bas" /X "$latin" 2>/dev/null)" = "True" ] ||
    fail "Application.FileExists is not True for the Latin-1 name"
passed "Application.FileExists of a Latin-1 name: True"

begin
# A home named in Latin-1: the data goes into it, no sibling with U+FFFD.
latin_home="$base/J$(printf '\xfc')rgen"
mkdir -m 0700 "$latin_home"
HOME="$latin_home" "$program" /Q "/S$base/ran.bas" /X >"$base/out" 2>"$base/err" ||
    fail "a Latin-1 home: $(cat "$base/err")"
ls "$latin_home/Documents/Kavro/Tazmero/Users/"*.cfg >/dev/null 2>&1 || fail "no workspace in the Latin-1 home"
! ls "$base" | grep -q "$(printf '\xef\xbf\xbd')" || fail "a sibling named with U+FFFD was made"
passed "a Latin-1 home: the workspace is saved in it"

begin
# A workspace the user may not read: as another account where root runs the
# test (root reads any file), else as the user.
unreadable_home="$base/closed"
mkdir -m 0700 "$unreadable_home"
as=()
if [ "$uid" -eq 0 ]; then
    chown 65534:65534 "$unreadable_home" "$base"
    chmod 0755 "$base"
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
HOME="$unreadable_home" "${as[@]}" env -u XDG_RUNTIME_DIR "$program" /Q "/S$base/ran.bas" /X >/dev/null 2>&1 ||
    fail "the first start in the home of the unreadable workspace failed"
closed="$(ls "$unreadable_home/Documents/Kavro/Tazmero/Users/"*.cfg)"
chmod 000 "$closed"
before="$(sha1sum <"$closed")"
rc=0
HOME="$unreadable_home" "${as[@]}" env -u XDG_RUNTIME_DIR "$program" /Q "/S$base/ran.bas" /X >"$base/out" 2>"$base/err" || rc=$?
[ "$rc" -eq 0 ] && grep -q ran "$base/out" || fail "the start with an unreadable workspace failed: $(cat "$base/err")"
grep -q "cannot be read: Permission denied" "$base/err" || fail "no reason for the unreadable workspace: $(cat "$base/err")"
grep -q "was not saved" "$base/err" || fail "the exit did not say the workspace was not saved"
[ "$(sha1sum <"$closed")" = "$before" ] && [ "$(stat -c %a "$closed")" = 0 ] ||
    fail "the unreadable workspace was changed"
! ls "$closed".damaged* >/dev/null 2>&1 || fail "the unreadable workspace was called damaged"
passed "a workspace of mode 000: said why, started with defaults, left as it was"
chown -R "$uid" "$base" 2>/dev/null || true

[ "$failures" -eq 0 ] || exit 1
echo "homes and names: ok"
