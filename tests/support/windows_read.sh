# The program's windows as a user meets them, for shell tests that start the
# program itself: an X server of the test's own with the openbox window
# manager, the user's clicks and keys (xdotool), and what the windows show
# read as a screen reader reads it (window_reader.py, through the session's
# accessibility bus). Sourced; the test runs on a session bus of its own:
#
#   windows_possible         prints why not and returns 77 (a skip) where a
#                            tool is missing
#   own_session_bus ARGS...  runs the test again on a session bus of its own
#                            (call it first, with "$@"); returns where the
#                            test already runs on one
#   start_windows DIR        Xvfb, openbox and the accessibility bus (DIR
#                            keeps their files); the program started after it
#                            shows its windows there and can be read
#   stop_windows             ends them
#   window_lines             what the programs named tazmero show, a line each
#   wait_for_line PATTERN [SECONDS]
#                            waits until a line of window_lines matches the
#                            extended regular expression; returns 1 after
#                            SECONDS (20) without one
#   press WINDOW NAME        presses the button or menu entry NAME of the
#                            window whose name holds WINDOW
#   click_on WINDOW ROLE NAME
#                            clicks the middle of an object of the window
#   close_main_window PROCESS
#                            closes the program's main window as a user does
#                            (Alt+F4), again while PROCESS runs (a busy
#                            program can miss a close); returns 1 where it
#                            still runs after 30 seconds
#   screen_picture NAME      the screen as NAME.png in TZ_SCREENSHOT_DIR,
#                            where that names a folder
# shellcheck source=x_server.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_server.sh"
window_reader="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/window_reader.py"

windows_possible() {
    local tool
    for tool in Xvfb openbox xdotool dbus-run-session /usr/libexec/at-spi-bus-launcher; do
        if ! command -v "$tool" >/dev/null; then
            echo "skipped: $tool is missing (the packages xvfb, openbox, xdotool, dbus and at-spi2-core)"
            return 77
        fi
    done
    if ! /usr/bin/python3 -c 'from gi.repository import Gio; from PIL import ImageGrab' 2>/dev/null; then
        echo "skipped: the windows are read with python3-gi and python3-pil, which are missing"
        return 77
    fi
}

own_session_bus() {
    [ "${TZ_TEST_SESSION_BUS:-}" = "$0" ] && return 0
    # The accessibility bus keeps its socket in the runtime folder (else at
    # one place in the home, where tests running side by side would take it
    # from each other): the bus's services get one of the test's own, the
    # test the environment it was given.
    local runtime rc=0 given=(-u XDG_RUNTIME_DIR)
    [ -z "${XDG_RUNTIME_DIR+set}" ] || given=("XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR")
    runtime="$(mktemp -d)"
    XDG_RUNTIME_DIR="$runtime" dbus-run-session -- env "${given[@]}" TZ_TEST_SESSION_BUS="$0" \
        bash "$0" "$@" || rc=$?
    rm -rf "$runtime"
    exit "$rc"
}

start_windows() {
    start_xvfb "$1" || return 1
    start_openbox "$1" || return 1
    export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    unset WAYLAND_DISPLAY
    # Before the program: it joins the bus at its start.
    /usr/bin/python3 "$window_reader" start
}

stop_windows() { stop_x_server; }

window_lines() { /usr/bin/python3 "$window_reader" lines tazmero 2>/dev/null || true; }

wait_for_line() {
    local pattern="$1" seconds="${2:-20}" end
    end=$((SECONDS + seconds))
    while [ "$SECONDS" -lt "$end" ]; do
        window_lines | grep -Eq "$pattern" && return 0
        sleep 0.2
    done
    return 1
}

press() { /usr/bin/python3 "$window_reader" press tazmero "$1" "$2"; }

click_on() {
    local x y
    read -r x y < <(/usr/bin/python3 "$window_reader" at tazmero "$1" "$2" "$3") || return 1
    xdotool mousemove --sync "$x" "$y" click 1
}

close_main_window() {
    for _ in $(seq 10); do
        xdotool search --name "^Kavro Tazmero" windowactivate --sync key alt+F4 >/dev/null 2>&1 || true
        for _ in $(seq 30); do
            kill -0 "$1" 2>/dev/null || return 0
            sleep 0.1
        done
    done
    return 1
}

screen_picture() {
    [ -n "${TZ_SCREENSHOT_DIR:-}" ] || return 0
    /usr/bin/python3 "$window_reader" shot "$TZ_SCREENSHOT_DIR/$1.png"
}
