#!/usr/bin/env bash
# Post-run documents as accounts of a real machine see them, through the
# program run as such an account: a user with a private group (as Debian
# makes each account) under umask 002, whose folders and files are all
# group-writable, may play the documents of its own, also from the
# program's own VBScripts folder; a document in a folder a group with
# another member can write in is refused, and so is another member's
# group-writable file; a document root installed read-only may play. No unit
# answers here, so a document that may play leads the tasks on to the run's
# transfer, which fails; a refused one stops them before it. The accounts
# are made and removed here, so only root runs it (others skip, code 77).
#   post_run_owners.sh <stage>
set -euo pipefail
stage="$1"
if [ "$(id -u)" -ne 0 ]; then
    echo "post-run owners: skipped: only root can make the accounts this test runs as"
    exit 77
fi
for tool in useradd groupadd usermod userdel groupdel setpriv setfacl; do
    command -v "$tool" >/dev/null || { echo "post-run owners: $tool is missing" >&2; exit 1; }
done
base="$(mktemp -d)"
chmod 0755 "$base"
# shellcheck source=../../../tests/support/accounts.sh
source "$(dirname "$0")/../../../tests/support/accounts.sh"
fail() {
    echo "post-run owners: $*" >&2
    for f in out err; do
        [ -f "$base/$f" ] && { echo "--- $f" >&2; cat "$base/$f" >&2; }
    done
    exit 1
}

home="$base/home"
make_two_lab_accounts p
install -d -o "$own" -g "$own" -m 0775 "$home"
uid="$(id -u "$own")"

keep_sanitizer_options
# as USER COMMAND...: runs the command as that account under umask 002.
as() {
    local user="$1"
    shift
    setpriv --reuid="$user" --regid="$user" --init-groups \
        env -i HOME="$(getent passwd "$user" | cut -d: -f6)" PATH="$PATH" "${kept[@]}" \
        sh -c 'umask 002; exec "$@"' sh "$@"
}
# document FILE MARK: a post-run document that writes MARK into the home.
document() {
    printf 'Sub Main()\r\n    Open "%s" For Output As #1\r\n    Print #1, "played"\r\n    Close #1\r\nEnd Sub\r\n' \
        "$home/$2" >"$1"
}
# play DOCUMENT: loads a setup whose one task plays DOCUMENT, and runs the
# post-run tasks, in a quiet run of the program as the user.
play() {
    local setup="$home/setups/task.tcn"
    as "$own" mkdir -p "$home/setups"
    printf '[Main]\r\nDataFormat=QUF\r\nNumNetNodes=1\r\nNumPostRunTasks=1\r\n[NetNode_1]\r\nNodeName=127.0.0.1\r\nNodeType=1\r\n[PostRunTask_1]\r\nType=Script\r\nChecked=True\r\nFilePath=%s\r\nInputChs=0\r\n' \
        "$1" | as "$own" tee "$setup" >/dev/null
    printf 'Sub Main()\r\n    Debug.Print "loaded " & FCNodes.LoadSetup("%s")\r\n    FCNodes.PerformPostRunTasks\r\nEnd Sub\r\n' \
        "$setup" | as "$own" tee "$home/run.bas" >/dev/null
    as "$own" "$stage/tazmero" /Q "/S$home/run.bas" /X >"$base/out" 2>"$base/err" || true
    grep -qx "loaded True" "$base/out" || fail "the setup for $1 did not load"
}
# may_play DOCUMENT: the document passed the check, and the tasks went on.
may_play() {
    ! grep -q "was not played" "$base/err" || fail "$1 was refused"
    grep -q "^Tazmero: Transfer of .* failed" "$base/err" || fail "the tasks did not go on after $1"
}

# A first start makes the program's folders, group-writable under umask 002.
printf 'Sub Main()\r\nEnd Sub\r\n' | as "$own" tee "$home/first.bas" >/dev/null
as "$own" "$stage/tazmero" /Q "/S$home/first.bas" /X >"$base/out" 2>"$base/err" || fail "the first start failed"
scripts="$home/Documents/Kavro/Tazmero/VBScripts"
[ -d "$scripts" ] || fail "the first start made no VBScripts folder"
[ "$(stat -c %a "$scripts")" = 775 ] || fail "VBScripts is $(stat -c %a "$scripts"), not 775: no umask 002?"

# The user's own, in the program's VBScripts folder: played.
as "$own" sh -c "$(declare -f document); home='$home'; document '$scripts/own.bas' own.mark"
[ "$(stat -c %a "$scripts/own.bas")" = 664 ] || fail "own.bas is not group-writable"
play "$scripts/own.bas"
may_play "$scripts/own.bas"
echo "the user's own group-writable document in VBScripts may play"

# A folder the lab group may write in, which holds another member.
as "$own" mkdir "$home/lab"
chgrp "$lab" "$home/lab"
as "$own" sh -c "$(declare -f document); home='$home'; document '$home/lab/mine.bas' lab.mark"
play "$home/lab/mine.bas"
[ ! -e "$home/lab.mark" ] || fail "a document in the lab's folder was played"
! grep -q "^Tazmero: Transfer of" "$base/err" || fail "the tasks went on after a refused document"
grep -qF "The post-run document $home/lab/mine.bas was not played: users of the group '$lab' ($other) can write in the folder '$home/lab' (mode 0775)" \
    "$base/err" || fail "no word of the lab's folder"
echo "a document in a folder of a group with another member: refused, the group and member named"

# Another member's group-writable document in the user's own folder.
install -d -o "$own" -g "$own" -m 0775 "$home/shared"
document "$home/shared/theirs.bas" theirs.mark
chown "$other:$lab" "$home/shared/theirs.bas"
chmod 0664 "$home/shared/theirs.bas"
play "$home/shared/theirs.bas"
[ ! -e "$home/theirs.mark" ] || fail "another member's document was played"
grep -qF "The post-run document $home/shared/theirs.bas was not played: the file '$home/shared/theirs.bas' belongs to another user (user id $(id -u "$other"))" \
    "$base/err" || fail "no word of the other member's file"
echo "another member's group-writable document: refused"

# Installed by root, read-only for everyone else: played.
install -d -o root -g root -m 0755 "$base/installed"
document "$base/installed/lab.bas" root.mark
chmod 0644 "$base/installed/lab.bas"
play "$base/installed/lab.bas"
may_play "$base/installed/lab.bas"
echo "root's read-only document may play"
# Access lists, where the file system keeps them: an entry that lets another
# account write counts as that account's write.
if setfacl -m "u:$other:r" "$base/installed/lab.bas" 2>/dev/null; then
    setfacl -b "$base/installed/lab.bas"
    # The user's own document, shared with the other member to write.
    as "$own" mkdir -m 0755 "$home/acl"
    as "$own" sh -c "$(declare -f document); home='$home'; document '$home/acl/doc.bas' acl.mark"
    as "$own" chmod 0644 "$home/acl/doc.bas"
    as "$own" setfacl -m "u:$other:rw" "$home/acl/doc.bas"
    play "$home/acl/doc.bas"
    [ ! -e "$home/acl.mark" ] || fail "a document another account may write by its access list was played"
    grep -qF "The post-run document $home/acl/doc.bas was not played: user $other can change the file '$home/acl/doc.bas' (access list entry user:$other:rw-)" \
        "$base/err" || fail "no word of the access list's entry on the document"
    echo "the user's own document with an entry letting $other write: refused, the account named"
    # Its folder, shared with the lab group to write.
    as "$own" setfacl -b "$home/acl/doc.bas"
    as "$own" setfacl -m "g:$lab:rwx" "$home/acl"
    play "$home/acl/doc.bas"
    grep -qF "The post-run document $home/acl/doc.bas was not played: users of the group '$lab' ($other) can write in the folder '$home/acl' (access list entry group:$lab:rwx)" \
        "$base/err" || fail "no word of the access list's entry on the folder"
    echo "a folder on its way with an entry letting the lab group write: refused, the group named"
    # Without the entries, the same document plays.
    as "$own" setfacl -b "$home/acl"
    play "$home/acl/doc.bas"
    may_play "$home/acl/doc.bas"
    echo "the same document and folder without the entries: played"
    # Root's lab script, read-only by its mode, writable by the lab's list.
    setfacl -m "g:$lab:rw" "$base/installed/lab.bas"
    play "$base/installed/lab.bas"
    grep -qF "The post-run document $base/installed/lab.bas was not played: users of the group '$lab' ($other) can change the file '$base/installed/lab.bas' (access list entry group:$lab:rw-)" \
        "$base/err" || fail "no word of the lab's entry on root's script: $(cat "$base/err")"
    setfacl -b "$base/installed/lab.bas"
    echo "root's 0644 script with an entry letting the lab group write: refused"
else
    echo "post-run owners: access lists skipped: the file system of $base keeps none"
fi
echo "post-run owners: ok (user id $uid)"
