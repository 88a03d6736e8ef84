# Shell tests' share: sourced, with TESTFS naming the test file system's
# program (empty where it was not built).
#   share_mount BACKING MOUNTPOINT [OPTIONS]  mounts, or prints why it cannot
#                                             and returns 77 (a skip)
#   share_unmount MOUNTPOINT
share_mount() {
    local backing="$1" point="$2" options="${3:-flock=local}"
    if [ -z "${TESTFS:-}" ] || [ ! -x "$TESTFS" ]; then
        echo "skipped: the test file system was not built (libfuse3-dev is missing)"
        return 77
    fi
    if [ "$(id -u)" -ne 0 ]; then
        echo "skipped: only root can mount the test file system"
        return 77
    fi
    if [ ! -w /dev/fuse ]; then
        echo "skipped: this machine has no /dev/fuse"
        return 77
    fi
    mkdir -p "$point"
    if [ -n "${TESTFS_CLOCK:-}" ]; then
        # The mount stamps a touch with its own clock, shifted as the
        # machine's (testfs shifts it itself: under libfaketime the sanitized
        # file system hangs before it mounts).
        options="$options,ownclock,clockshift=$(clock_seconds "$TESTFS_CLOCK")"
    fi
    if ! "$TESTFS" "$backing" "$point" -o "$options" || ! mountpoint -q "$point"; then
        echo "skipped: the test file system could not be mounted at $point"
        return 77
    fi
}
# A clock shift as faketime writes it ("-15m", "+2h", "30s", "+1d") in seconds.
clock_seconds() {
    local shift="$1" sign=1 number unit
    case "$shift" in -*) sign=-1 shift="${shift#-}" ;; +*) shift="${shift#+}" ;; esac
    number="${shift%[smhd]}"
    unit="${shift#"$number"}"
    case "$unit" in
    m) number=$((number * 60)) ;;
    h) number=$((number * 3600)) ;;
    d) number=$((number * 86400)) ;;
    esac
    echo $((sign * number))
}
share_unmount() {
    umount -l "$1" 2>/dev/null || true
}

# Two machines on one: a copy given a machine id and host name of its own
# (a mount and UTS namespace) and its own clock (libfaketime), and its mount
# of the share stamping a touch with that clock, as sshfs does.
#   machines_possible                  prints why not and returns 77 when
#                                      root, unshare or faketime is missing
#   as_machine NAME CLOCK COMMAND...   runs COMMAND as the machine NAME,
#                                      its clock shifted by CLOCK ("-15m")
#   share_mount_on CLOCK BACKING MOUNTPOINT [OPTIONS]
#                                      share_mount, its touches stamped by
#                                      a clock shifted by CLOCK
machines_possible() {
    if ! command -v faketime >/dev/null || ! command -v unshare >/dev/null; then
        echo "skipped: faketime and unshare are needed to play two machines"
        return 77
    fi
    # libfaketime's first clock call looks its symbols up, which allocates:
    # inside the sanitizer's allocator, which asks the clock while it holds
    # its lock, the program then waits on itself for good. These tests run
    # in the normal stage.
    if [ "${TZ_SANITIZED_STAGE:-0}" = 1 ]; then
        echo "skipped: libfaketime deadlocks inside the sanitizer's allocator; the normal stage plays two machines"
        return 77
    fi
    if [ "$(id -u)" -ne 0 ] || ! unshare -m -u true 2>/dev/null; then
        echo "skipped: only root can give a copy a machine of its own (mount and UTS namespaces)"
        return 77
    fi
}
as_machine() {
    local name="$1" clock="$2" id
    shift 2
    id="$(mktemp)"
    printf '%s\n' "$(printf '%s' "$name" | md5sum | cut -c1-32)" >"$id"
    FAKETIME_DONT_FAKE_MONOTONIC=1 unshare -m -u -- sh -c \
        'mount --bind "$1" /etc/machine-id && rm -f "$1" && hostname "$2" && shift 3 &&
         exec faketime -f "$0" "$@"' "$clock" "$id" "$name" x "$@"
}
share_mount_on() {
    local clock="$1"
    shift
    TESTFS_CLOCK="$clock" share_mount "$@"
}
