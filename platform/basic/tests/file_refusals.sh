#!/usr/bin/env bash
# The table of a script's file statements and their refusals, run as an
# account made here (with a second one and a shared group) against the
# folders a lab has: the conformance runner compares what each statement
# gives with file_refusals.out. The accounts are made and removed here, so
# only root runs it (others skip, code 77).
#   file_refusals.sh <basic_conformance> <script.bas> <expected.out>
set -euo pipefail
runner="$1" script="$2" expected="$3"
if [ "$(id -u)" -ne 0 ]; then
    echo "file refusals: skipped: only root can make the accounts this test runs as"
    exit 77
fi
for tool in useradd groupadd usermod userdel groupdel setpriv; do
    command -v "$tool" >/dev/null || { echo "file refusals: $tool is missing" >&2; exit 1; }
done
base="$(mktemp -d)"
chmod 0755 "$base"
# shellcheck source=../../../tests/support/accounts.sh
source "$(dirname "$0")/../../../tests/support/accounts.sh"
make_two_lab_accounts b
as() {
    local user="$1"
    shift
    setpriv --reuid="$user" --regid="$user" --init-groups env -i PATH="$PATH" \
        TZ_BASE="$base" TZ_OWN="$own" TZ_OTHER="$other" "${kept[@]}" "$@"
}
keep_sanitizer_options

install -d -o "$own" -g "$own" -m 0755 "$base/home"
as "$own" sh -c 'echo mine > "$TZ_BASE/home/target.txt"; echo kept > "$TZ_BASE/home/readonly.txt"; chmod 0444 "$TZ_BASE/home/readonly.txt"'
install -d -m 1777 "$base/sticky"
as "$other" ln -s "$base/home/target.txt" "$base/sticky/link.txt"
install -d -g "$lab" -m 3775 "$base/lab"
as "$other" sh -c 'echo theirs > "$TZ_BASE/lab/colleague.txt"; chmod 0664 "$TZ_BASE/lab/colleague.txt"'
install -d -o "$other" -g "$other" -m 0700 "$base/closed"
as "$other" sh -c 'echo hidden > "$TZ_BASE/closed/inside.txt"'
install -d -m 0755 "$base/rootonly"

as "$own" "$runner" "$script" "$expected"
# Nothing the refusals name was changed.
[ "$(cat "$base/home/target.txt")" = mine ] || { echo "the user's own file changed" >&2; exit 1; }
[ "$(tr -d '\r' < "$base/lab/colleague.txt")" = "$(printf 'theirs\nappended')" ] ||
    { echo "the colleague's file was not kept (or not appended to)" >&2; cat "$base/lab/colleague.txt" >&2; exit 1; }
