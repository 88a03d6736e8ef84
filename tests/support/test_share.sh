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
    if ! "$TESTFS" "$backing" "$point" -o "$options" || ! mountpoint -q "$point"; then
        echo "skipped: the test file system could not be mounted at $point"
        return 77
    fi
}
share_unmount() {
    umount -l "$1" 2>/dev/null || true
}
