#!/usr/bin/env bash
# A script's zero-phase Filter in a quiet run of the program, over a long
# recording, whose forward result goes to a scratch file in the program's
# temporary folder: a SIGTERM while the scratch file is open stops the run,
# and a temporary folder on a disk too small for the forward result fails the
# filtering in words. Either way the old result stays byte for byte, nothing
# is left beside it, and the temporary folder is left as it was.
set -euo pipefail
stage="$1"
home="$(mktemp -d)"
mounted=""
cleanup() {
    [ -z "$mounted" ] || umount -l "$mounted"
    rm -rf "$home"
}
trap cleanup EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export HOME="$home"
program="$stage/tazmero"
files="$home/files"
mkdir "$files"

fail() {
    echo "zero phase in the program: $*" >&2
    for f in out err; do
        [ -f "$home/$f" ] && { echo "--- $f" >&2; cat "$home/$f" >&2; }
    done
    exit 1
}

# 2*10^7 samples of 16 bits at 1000 per second: long enough that the run is
# still filtering when the test looks.
python3=/usr/bin/python3
[ -x "$python3" ] || python3=python3
"$python3" - "$files/in.wav" <<'EOF'
import array, math, struct, sys
n = 20_000_000
period = array.array('h', [int(8000 * math.sin(i * 0.01)) + (i % 7) * 100 for i in range(62832)])
with open(sys.argv[1], 'wb') as f:
    f.write(b'RIFF' + struct.pack('<I', 36 + 2 * n) + b'WAVEfmt ' +
            struct.pack('<IHHIIHH', 16, 1, 1, 1000, 2000, 2, 16) + b'data' + struct.pack('<I', 2 * n))
    whole, rest = divmod(n, len(period))
    data = period.tobytes()
    for _ in range(whole):
        f.write(data)
    f.write(data[:2 * rest])
EOF
printf 'Sub Main()\r\n    Dim f As New Filter\r\n    f.FilterType = fltButterworth: f.PassType = fltLowPass\r\n    f.Order = 4: f.Cutoff1 = 0.2: f.ZeroPhase = True\r\n    f.Channels.AddFile "%s"\r\n    f.Output = "%s"\r\n    Debug.Print "filter " & f.Run()\r\nEnd Sub\r\n' \
    "$files/in.wav" "$files/out.quf" >"$home/filter.bas"

# A first run makes the program's folders; its result is the old one.
"$program" /Q "/S$home/filter.bas" /X >"$home/out" 2>"$home/err" || fail "the first run failed"
grep -qx "filter True" "$home/out" || fail "the first filtering failed"
temporary="$home/Documents/Kavro/Tazmero/Tmp"
[ -d "$temporary" ] || fail "the program has no temporary folder at $temporary"
old="$(sha256sum <"$files/out.quf")"
before="$(ls -A "$temporary")"

# kept WHAT: the old result byte for byte, nothing beside it, the temporary
# folder as before.
kept() {
    [ "$(sha256sum <"$files/out.quf")" = "$old" ] || fail "$1: the old result was not kept"
    [ "$(ls -A "$files" | tr '\n' ' ')" = "in.wav out.quf " ] ||
        fail "$1: left beside the result: $(ls -A "$files")"
    [ "$(ls -A "$temporary")" = "$before" ] || fail "$1: left in the temporary folder: $(ls -A "$temporary")"
}

# SIGTERM once the scratch file (a file of no name in the temporary folder)
# is open.
"$program" /Q "/S$home/filter.bas" /X >"$home/out" 2>"$home/err" &
pid=$!
open=""
for _ in $(seq 3000); do
    if ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF -- "-> $temporary/#"; then
        open=1
        break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.005
done
[ -n "$open" ] || fail "the scratch file was never seen open in $temporary"
kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 1 ] || fail "the stopped run ended with $rc"
grep -qF "Stopped filter.bas before its end." "$home/err" || fail "the stop was not told"
grep -qF "Left as before the script, not written: $files/out.quf" "$home/err" ||
    fail "the kept result was not named"
kept "a stop"
echo "a SIGTERM during the filtering: exit 1, the old result kept, nothing left"

# The temporary folder on a disk of 1 MB: the forward result (80 MB) does
# not fit.
if ! mount -t tmpfs -o size=1m,mode=700 tmpfs "$temporary" 2>/dev/null; then
    echo "a small disk cannot be mounted here: the full disk is not tried"
    exit 0
fi
mounted="$temporary"
before="$(ls -A "$temporary")"
# The result not written fails the quiet run, as any file not written does.
status=0
"$program" /Q "/S$home/filter.bas" /X >"$home/out" 2>"$home/err" || status=$?
[ "$status" = 1 ] || fail "the run with a full disk ended with $status, not 1"
grep -qx "filter False" "$home/out" || fail "the filtering on a full disk did not fail"
grep -qxF "Tazmero Error: Cannot write the temporary file of zero-phase filtering in '$temporary': the disk is full" \
    "$home/err" || fail "the full disk was not told in words"
kept "a full disk"
[ "$(df --output=used -B1 "$temporary" | tail -1 | tr -d ' ')" = 0 ] || fail "the small disk was left in use"
echo "a full disk under the temporary folder: told, the old result kept, nothing left"
echo "zero phase in the program: ok"
