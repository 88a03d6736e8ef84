# Sourced by shell tests that run the program on an X server of their own.
# Xvfb picks a free display number itself, so tests that run side by side
# never meet on one display; TZ_TEST_DISPLAY (":110") names one instead.

# start_xvfb DIR [SCREEN]: starts Xvfb (SCREEN 1280x1024x24 by default),
# sets `xvfb` to its process and exports DISPLAY; DIR keeps its display
# number and log. Returns 1, its log on standard error, where it does not
# start within 20 seconds.
start_xvfb() {
    local dir="$1" screen="${2:-1280x1024x24}"
    rm -f "$dir/display"
    # shellcheck disable=SC2086
    Xvfb ${TZ_TEST_DISPLAY:-} -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" \
        2>"$dir/xvfb.log" &
    xvfb=$!
    for _ in $(seq 200); do
        [ -s "$dir/display" ] && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$dir/display" ]; then
        echo "Xvfb did not start:" >&2
        cat "$dir/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$(head -n 1 "$dir/display")"
}

# start_openbox DIR: starts the openbox window manager on DISPLAY, which
# places and stacks windows as a user's desktop does, sets `wm` to its
# process and returns once it manages the screen. Returns 1, its log on
# standard error, where it does not within 10 seconds.
start_openbox() {
    local dir="$1"
    rm -f "$dir/managing"
    openbox --sm-disable --startup "touch $dir/managing" >"$dir/openbox.log" 2>&1 &
    wm=$!
    for _ in $(seq 100); do
        [ -e "$dir/managing" ] && return 0
        kill -0 "$wm" 2>/dev/null || break
        sleep 0.1
    done
    echo "openbox did not start:" >&2
    cat "$dir/openbox.log" >&2
    return 1
}

# stop_x_server: ends the window manager and the X server, as a display that
# is lost ends them for the programs on it.
stop_x_server() {
    # shellcheck disable=SC2086
    kill $wm $xvfb 2>/dev/null || true
    # shellcheck disable=SC2086
    wait $wm $xvfb 2>/dev/null || true
    wm=""
    xvfb=""
}
