#!/usr/bin/env bash
# FileCopy gives a new copy its source's mode less the user's umask, as cp
# does: a colleague's 0777 file copied into the user's home gives nobody else
# write under umask 022, nobody else anything under 077; a set-user-ID bit
# does not come along; a file already at the copy's name keeps its own mode.
# Through the real program run as an account the test makes (with a
# colleague's account), so only root runs it (others skip, code 77).
#   file_copy_mode.sh <stage>
set -euo pipefail
stage="$(cd "$1" && pwd)"
program="$stage/tazmero"
if [ "$(id -u)" -ne 0 ]; then
    echo "FileCopy's mode: skipped: only root can make the accounts this test runs as"
    exit 77
fi
base="$(mktemp -d)"
chmod 0755 "$base"
test_name="FileCopy's mode"
# shellcheck source=../../../tests/support/accounts.sh
source "$(dirname "$0")/../../../tests/support/accounts.sh"
make_two_lab_accounts c
make_homes "$own" "$other"
keep_sanitizer_options
home="$base/home-$own"
# A home others may enter, as Debian's are by default: only the copy's own
# mode keeps the colleague out of it.
chmod 0755 "$home"

# The colleague's files, in a folder all can read.
mkdir -m 0755 "$base/lab"
for source in open:0777 setuid:4755 lab-group:0750; do
    printf '%s\n' "${source%%:*}" >"$base/lab/${source%%:*}.txt"
    chown "$other:$lab" "$base/lab/${source%%:*}.txt"
    chmod "${source#*:}" "$base/lab/${source%%:*}.txt"
done
# The user's own source and a copy already there.
install -o "$own" -g "$own" -m 0640 /dev/null "$home/mine.txt"
printf 'mine\n' >"$home/mine.txt"

# The rows: umask, source, the copy's name, its mode before ("-" where it
# is new), and its mode after.
rows=(
    "022 lab/open.txt open-022.txt - 0755"
    "077 lab/open.txt open-077.txt - 0700"
    "022 lab/setuid.txt setuid-022.txt - 0755"
    "022 lab/lab-group.txt group-022.txt - 0750"
    "027 home-$own/mine.txt mine-027.txt - 0640"
    "022 lab/open.txt kept.txt 0600 0600"
    "077 lab/open.txt kept-group.txt 0664 0664"
)
for row in "${rows[@]}"; do
    read -r mask source copy before after <<<"$row"
    if [ "$before" != - ]; then
        install -o "$own" -g "$own" -m "$before" /dev/null "$home/$copy"
    fi
    printf 'Sub Main()\r\n    FileCopy "%s", "%s"\r\n    Debug.Print "copied"\r\nEnd Sub\r\n' \
        "$base/$source" "$home/$copy" >"$base/copy.bas"
    chmod 0644 "$base/copy.bas"
    setpriv --reuid="$own" --regid="$own" --init-groups \
        env -i HOME="$home" PATH="$PATH" QT_QPA_PLATFORM=offscreen "${kept[@]}" \
        sh -c 'umask "$1"; shift; exec "$@"' sh "$mask" "$program" /Q "/S$base/copy.bas" /X \
        >"$base/out" 2>"$base/err" || true
    if ! grep -q copied "$base/out"; then
        fail "umask $mask, $source to $copy: not copied: $(cat "$base/out" "$base/err")"
        continue
    fi
    cmp -s "$base/$source" "$home/$copy" || fail "umask $mask, $copy does not hold its source"
    got="$(stat -c %04a "$home/$copy")"
    [ "$got" = "$after" ] || fail "umask $mask, $source to $copy ($before before): mode $got, not $after"
    [ "$(stat -c %U "$home/$copy")" = "$own" ] || fail "$copy is not the user's own"
done
# The colleague cannot add to the copy of his open file.
if setpriv --reuid="$other" --regid="$other" --init-groups sh -c "printf x >>'$home/open-022.txt'" 2>/dev/null; then
    fail "the colleague appended to the user's copy of his 0777 file"
fi
exit_with_failures
echo "FileCopy's mode: the source's less the umask (022, 027, 077), no set-user-ID; a file there keeps its own"
