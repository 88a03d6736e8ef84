# Sourced by shell tests that run the program as accounts of a lab group
# they make (root only): each account gets a private home under $base, and
# runs with the lab's umask, 002.

# fail MESSAGE: tells a failed check, naming the test ($test_name), and goes
# on with the others; the test ends with `exit_with_failures`.
failures=0
fail() {
    echo "$test_name: $*" >&2
    failures=$((failures + 1))
}
exit_with_failures() {
    [ "$failures" -eq 0 ] || exit 1
}
# cr LINE...: the lines of a script with the line ends it is written with.
cr() { printf '%s\r\n' "$@"; }

# copy_recording: the example recording as $base/in.quf, readable by all.
copy_recording() {
    cp "$stage/Examples/StrainGaugeRecording.quf" "$base/in.quf"
    chmod 0644 "$base/in.quf"
}

# retry COMMAND...: groupadd and useradd meet the account files' lock while
# another test holds it a moment.
retry() {
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.3
    done
    "$@"
}

# make_homes USER...: a home of its own, $base/home-USER, for each account.
make_homes() {
    local user
    for user in "$@"; do
        mkdir -m 0700 "$base/home-$user"
        chown "$user:" "$base/home-$user"
    done
}

# as USER COMMAND...: runs a command as the account, in its groups, with its
# home and the lab's umask.
as() {
    local user="$1"
    shift
    setpriv --reuid="$user" --regid="$user" --init-groups env HOME="$base/home-$user" \
        sh -c 'umask 002; exec "$@"' sh "$@"
}

# make_two_lab_accounts TAG: the accounts $own and $other, each with a group
# of its own as Debian makes them and homes $base/home and $base/other (not
# made), both in the group $lab; TAG and the process number make the names
# the test's own. They and $base are removed when the test exits.
make_two_lab_accounts() {
    own="tz${1}o$$" other="tz${1}t$$" lab="tz${1}l$$"
    trap remove_two_lab_accounts EXIT
    useradd --user-group --no-create-home --home-dir "$base/home" --shell /bin/sh "$own"
    useradd --user-group --no-create-home --home-dir "$base/other" --shell /bin/sh "$other"
    groupadd "$lab"
    usermod -a -G "$lab" "$own"
    usermod -a -G "$lab" "$other"
}
remove_two_lab_accounts() {
    userdel "$own" 2>/dev/null || true
    userdel "$other" 2>/dev/null || true
    groupdel "$own" 2>/dev/null || true
    groupdel "$other" 2>/dev/null || true
    groupdel "$lab" 2>/dev/null || true
    rm -rf "$base"
}

# keep_sanitizer_options: `kept` holds the sanitizers' options (their leak
# suppressions among them) as NAME=VALUE, for a program run in a clean
# environment (env -i) to read the same as in other tests.
keep_sanitizer_options() {
    kept=()
    local name
    for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
        [ -n "${!name-}" ] && kept+=("$name=${!name}")
    done
    return 0
}
