# Real shares as labs mount them, made by the test itself: sourced by shell
# tests after they set their own EXIT trap (the harness puts its cleanup in
# front of it, so the mounts go before the test removes its folders).
#
#   real_shares_possible             prints why not and returns 77 (a skip)
#                                    where root, /dev/fuse, sshd, sshfs or
#                                    bindfs is missing
#   real_shares_start DIR            starts an sshd of the test's own on a
#                                    free loopback port (its own host key,
#                                    a key made for the run, no password),
#                                    keeping its files in DIR (which other
#                                    accounts that log in must reach)
#   let_login USER                   lets an account the test made log in
#   sshfs_mount LOGIN REMOTE POINT [OPTION...]
#                                    mounts REMOTE (a path on this machine)
#                                    at POINT through that sshd, logged in
#                                    as LOGIN, with sshfs's default options
#                                    and those given ("-o idmap=none");
#                                    where it cannot, says why and returns
#                                    77 (a skip), as bindfs_view does
#   bindfs_view SOURCE POINT USER GROUP
#                                    a view of SOURCE that shows every file
#                                    as USER's and GROUP's, as a squashing
#                                    NFS export or an SMB mount with uid=
#                                    shows them
#   real_unmount POINT               unmounts one of the above
#   real_shares_cleanup              unmounts every mount above and stops
#                                    sshd (run by the EXIT trap)
#
# Two machines on one share are two mounts of it, each program run with
# as_machine (test_share.sh, sourced here too).
# shellcheck source=test_share.sh
source "$(dirname "${BASH_SOURCE[0]}")/test_share.sh"
real_mounts=()
real_sshd=""

real_shares_possible() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "skipped: only root can mount the real shares (sshfs, bindfs)"
        return 77
    fi
    if [ ! -w /dev/fuse ]; then
        echo "skipped: this machine has no /dev/fuse"
        return 77
    fi
    local tool
    for tool in /usr/sbin/sshd ssh ssh-keygen sshfs bindfs fusermount3; do
        if ! command -v "$tool" >/dev/null; then
            echo "skipped: $tool is missing (the packages openssh-server, openssh-client, sshfs and bindfs)"
            return 77
        fi
    done
}

real_shares_start() {
    local dir="$1" port previous
    real_dir="$dir/sshd"
    # sshd reads the authorised key as the account that logs in: the folder
    # lets every account through (DIR too must, for logins other than
    # root's), its private keys stay root's alone.
    mkdir -m 0711 "$real_dir"
    # In front of the test's own trap: its folders go only once nothing is
    # mounted on them.
    previous="$(trap -p EXIT)"
    previous="${previous#trap -- }"
    previous="${previous% EXIT}"
    eval "trap -- \"real_shares_cleanup; \"${previous:-''} EXIT"
    ssh-keygen -q -t ed25519 -N '' -C realshare-host -f "$real_dir/host_key"
    ssh-keygen -q -t ed25519 -N '' -C realshare-client -f "$real_dir/client_key"
    install -m 0644 "$real_dir/client_key.pub" "$real_dir/authorized_keys"
    # sshd will not start without its privilege separation folder.
    mkdir -p /run/sshd
    for _ in $(seq 20); do
        port=$((20000 + RANDOM % 40000))
        ss -Hltn "sport = :$port" 2>/dev/null | grep -q . && continue
        cat >"$real_dir/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $real_dir/host_key
PidFile none
AuthorizedKeysFile $real_dir/authorized_keys
StrictModes no
UsePAM no
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
X11Forwarding no
AllowTcpForwarding no
LogLevel ERROR
Subsystem sftp /usr/lib/openssh/sftp-server
EOF
        printf '[127.0.0.1]:%s %s\n' "$port" "$(cut -d' ' -f1,2 "$real_dir/host_key.pub")" \
            >"$real_dir/known_hosts"
        # Only this run's host key is known, and only it is trusted.
        cat >"$real_dir/ssh_config" <<EOF
Host realshare
    HostName 127.0.0.1
    Port $port
    IdentityFile $real_dir/client_key
    IdentitiesOnly yes
    UserKnownHostsFile $real_dir/known_hosts
    GlobalKnownHostsFile /dev/null
    StrictHostKeyChecking yes
    BatchMode yes
    PasswordAuthentication no
    ConnectTimeout 10
EOF
        /usr/sbin/sshd -D -e -f "$real_dir/sshd_config" 2>"$real_dir/sshd.log" &
        real_sshd=$!
        for _ in $(seq 100); do
            kill -0 "$real_sshd" 2>/dev/null || break
            if ssh -F "$real_dir/ssh_config" "$(id -un)@realshare" true 2>/dev/null; then
                return 0
            fi
            sleep 0.1
        done
        kill "$real_sshd" 2>/dev/null
        wait "$real_sshd" 2>/dev/null
        real_sshd=""
    done
    echo "skipped: the test's sshd did not start: $(cat "$real_dir/sshd.log")"
    return 77
}

# let_login USER: USER may log in with the run's key (sshd refuses an account
# whose password is locked with '!' unless PAM is asked, so it gets none
# that can be typed: '*').
let_login() {
    usermod -p '*' "$1"
}

sshfs_mount() {
    local login="$1" remote="$2" point="$3"
    shift 3
    mkdir -p "$point"
    if ! sshfs -F "$real_dir/ssh_config" "$login@realshare:$remote" "$point" "$@" 2>"$real_dir/sshfs.log" ||
        ! mountpoint -q "$point"; then
        echo "skipped: sshfs could not mount $remote at $point: $(cat "$real_dir/sshfs.log")"
        return 77
    fi
    real_mounts+=("$point")
}

bindfs_view() {
    local source="$1" point="$2" user="$3" group="$4"
    mkdir -p "$point"
    if ! bindfs --force-user="$user" --force-group="$group" "$source" "$point" 2>"$point.log" ||
        ! mountpoint -q "$point"; then
        echo "skipped: bindfs could not show $source at $point: $(cat "$point.log")"
        return 77
    fi
    rm -f "$point.log"
    real_mounts+=("$point")
}

real_unmount() {
    fusermount3 -u -z "$1" 2>/dev/null || umount -l "$1" 2>/dev/null || true
    local kept=() point
    for point in "${real_mounts[@]}"; do [ "$point" = "$1" ] || kept+=("$point"); done
    real_mounts=("${kept[@]}")
}

real_shares_cleanup() {
    local point
    for point in "${real_mounts[@]}"; do
        fusermount3 -u -z "$point" 2>/dev/null || umount -l "$point" 2>/dev/null || true
    done
    real_mounts=()
    if [ -n "$real_sshd" ]; then
        kill "$real_sshd" 2>/dev/null
        wait "$real_sshd" 2>/dev/null
        real_sshd=""
    fi
    return 0
}
