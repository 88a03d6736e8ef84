# What the tests that run the program share: sourced with $stage set, it
# makes a fresh home ($home, removed at the end) with a folder "files" for
# the scripts' files, and sets $program. The tests define `fail MESSAGE`.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir "$home/files"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export HOME="$home"
program="$stage/tazmero"

# bas FILE LINE...: a script whose Main holds those lines.
bas() {
    local file="$1"
    shift
    { echo "Sub Main()"; printf '    %s\n' "$@"; echo "End Sub"; } | sed 's/$/\r/' >"$file"
}

# wait_file FILE PID: waits up to 30 s for FILE while the process PID runs.
wait_file() {
    for _ in $(seq 300); do
        [ -e "$1" ] && return 0
        kill -0 "$2" 2>/dev/null || fail "the program ended before $1 was there"
        sleep 0.1
    done
    fail "$1 was not made"
}

# wait_end PID: waits up to 10 s for the process PID to end, and fails saying
# so where it does not; its exit status is then in `rc`.
wait_end() {
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$1" 2>/dev/null && fail "the program did not end when its display went"
    rc=0
    wait "$1" || rc=$?
}

# Removes the workspace: the next start finds in it only what was saved since.
forget_workspace() {
    rm -f "$home"/Documents/Kavro/Tazmero/Users/*.cfg
}

# The number of channels the next start finds in the workspace.
next_start_count() {
    bas "$home/count.bas" 'Debug.Print "count " & ChannelsList.Count'
    "$program" /Q "/S$home/count.bas" /X >"$home/out" 2>"$home/err" || fail "the next start failed"
    sed -n 's/^count //p' "$home/out"
}
