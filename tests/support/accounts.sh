# Sourced by shell tests that run the program as accounts of a lab group
# they make (root only): each account gets a private home under $base, and
# runs with the lab's umask, 002.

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
