#!/usr/bin/env bash
# A unit's setup loaded from the windows, as a user loads it: for each HOME
# in turn the program starts windowed, Tools > Test Control Dialog..., the
# panel's Ruxa button ("Open Setup from Ruxa"), the unit's address typed into
# the box that comes up, Return; the panel's caption then names the setup
# file the program saved in the user's data folder, and the main window's
# close (Alt+F4) ends the program. The unit is the simulated one whose ports TZ_RUXA_TEST_PORT,
# TZ_RUXA_WEB_PORT and TZ_RUXA_UDP_PORT name. Runs on a session bus of its
# own; skipped (77) where the windows cannot be read.
#   unit_setup_window.sh <stage> <folder of its own> <HOME>...
set -euo pipefail
# shellcheck source=../../../tests/support/windows_read.sh
source "$(dirname "$0")/../../../tests/support/windows_read.sh"
windows_possible || exit $?
own_session_bus "$@"
program="$1/tazmero" dir="$2"
shift 2
mkdir -p "$dir"
wm="" xvfb="" copy=""
finish() {
    [ -z "$copy" ] || kill -9 "$copy" 2>/dev/null || true
    stop_windows
}
trap finish EXIT
start_windows "$dir" || exit 1

n=0
for home in "$@"; do
    n=$((n + 1))
    HOME="$home" "$program" >"$dir/$n.out" 2>"$dir/$n.err" &
    copy=$!
    started=$SECONDS
    failed() {
        echo "the unit's setup into $home: $* (after $((SECONDS - started)) s):" \
            "$(window_lines | grep -E "^(dialog|alert)" || true)" "$(cat "$dir/$n.err")" >&2
        screen_picture "unit_setup_failed_$n"
        exit 1
    }
    # Where the per-user folder shows files under another account, the start
    # says in a box that the one-copy lock is not kept there: read, then OK.
    wait_for_line "^frame 'Kavro Tazmero|^alert message 'Tazmero' > label 'Tazmero runs, but the lock is not kept" 30 ||
        failed "the main window did not show"
    if window_lines | grep -q "^alert message 'Tazmero' > label 'Tazmero runs, but the lock is not kept"; then
        click_on "alert message 'Tazmero'" "push button" OK || failed "the lock's box has no OK button"
    fi
    wait_for_line "^frame 'Kavro Tazmero" 30 || failed "the main window did not show"
    press "Kavro Tazmero" "Test Control Dialog..." || failed "no Tools > Test Control Dialog..."
    wait_for_line "frame 'Test Control Module[^']*' > .*push button 'Ruxa'" ||
        failed "the test control panel did not show"
    press "Test Control Module" "Ruxa" || failed "the panel has no Ruxa button"
    wait_for_line "^dialog 'Load Setup from Connected Ruxa'" || failed "no box asked for the unit"
    # Typed once the field shows it has the keys: on a busy machine the
    # click's focus can come after the first keys.
    for _ in $(seq 5); do
        click_on "Load Setup from Connected Ruxa" text "" || failed "the box has no address field"
        xdotool key ctrl+a BackSpace
        xdotool type --delay 20 127.0.0.1
        wait_for_line "^dialog 'Load Setup from Connected Ruxa' > .*: 127\.0\.0\.1$" 3 && break
    done
    screen_picture "unit_setup_box_$n"
    xdotool key Return
    wait_for_line "frame 'Test Control Module [^']*\.yol" 30 ||
        failed "the panel names no setup loaded from the unit"
    screen_picture "unit_setup_loaded_$n"
    window_lines | grep -E "^(dialog|alert)" && failed "a box came up"
    close_main_window "$copy" || failed "closing the main window did not end the program"
    rc=0
    wait "$copy" || rc=$?
    copy=""
    [ "$rc" -eq 0 ] || failed "the program ended with $rc"
done
