#!/usr/bin/env bash
# Quiet batches need no display: one that names a display nobody answers, or
# Wayland without Qt's plugin for it, runs as without a display; a start
# that needs windows says there is none. Arguments Qt would take for itself
# reach the script as given. One row per start: the environment, the
# arguments, the exit code and what the script printed.
set -euo pipefail
stage="$1"
# shellcheck source=run_helpers.sh
source "$(dirname "$0")/run_helpers.sh"
printf 'Sub Main()\r\n    Dim i As Integer\r\n    Debug.Print "params " & Application.NumParams\r\n    For i = 1 To Application.NumParams\r\n        Debug.Print Application.GetParam(i)\r\n    Next\r\nEnd Sub\r\n' \
    >"$home/params.bas"

fail() {
    echo "batch starts: $*" >&2
    cat "$home/err" >&2
    exit 1
}
# row EXPECTED-RC "ENV..." ARGS...: one start; its output in out and err.
row() {
    local expected="$1" environment="$2"
    shift 2
    local rc=0
    # shellcheck disable=SC2086
    env $environment timeout 60 "$program" "$@" >"$home/out" 2>"$home/err" || rc=$?
    printf '%-44s %-40s %s\n' "${environment:-(none)}" "$*" "$rc"
    [ "$rc" -eq "$expected" ] || fail "$environment $*: exit $rc, not $expected"
}
# A display number nobody answers: no X server has a socket (named or
# abstract) or a lock for it.
unused_display() {
    local n
    for n in $(seq 97 999); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] ||
            grep -q "/tmp/\.X11-unix/X$n\$" /proc/net/unix 2>/dev/null || {
            echo ":$n"
            return
        }
    done
    fail "no display number is unused"
}
nobody=$(unused_display)
printf '%-44s %-40s %s\n' environment arguments exit
batch=(/Q "/S$home/params.bas" /X)
for environment in "DISPLAY=$nobody" "WAYLAND_DISPLAY=wayland-9" \
    "DISPLAY=$nobody WAYLAND_DISPLAY=wayland-9" "XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-0"; do
    row 0 "$environment" "${batch[@]}"
    grep -qx "params 0" "$home/out" || fail "$environment: the script did not run"
    row 2 "$environment" /Q
    grep -q "^tazmero: no display is available" "$home/err" || fail "$environment /Q: no reason"
done

# Qt's own options, and texts that look like them, are the script's.
args=(-style x -reverse -session s -name n -title t -display :0 -platform offscreen -qwindowgeometry 1x1
    --style=y -stylesheet f.qss -widgetcount -nograb -dograb -sync)
row 0 "" "${batch[@]}" "${args[@]}"
{ echo "params ${#args[@]}"; printf '%s\n' "${args[@]}"; } >"$home/expected"
cmp -s "$home/expected" "$home/out" || fail "the script was given other parameters: $(diff "$home/expected" "$home/out")"
echo "batch starts: ok"
