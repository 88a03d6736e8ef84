#!/usr/bin/env bash
# Quiet runs of the real program (/Q /S<script> /X) whose script writes 3,000
# points over a recording of 10,000 and then ends before its end: by an
# error it does not handle, End, SIGINT (the user's stop), SIGTERM, or an
# error of a script it was run by Application.RunScript. The channel that
# writes is held by a collection local to Main, by one local to the Sub
# that fails, by a module variable (its collection's Sub has returned), or
# by a module variable while the script's form is open. Each leaves the
# recording byte for byte, puts nothing at a new name, leaves no temporary,
# and names the file it did not write. A run that handles the error and
# goes on, and one that reaches its end, put the 3,000 points in place.
#   quiet_runs_unwound.sh <stage>
set -euo pipefail
stage="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" QT_QPA_PLATFORM=offscreen
d="$home/data"
mkdir -p "$d"
failed=0

fail() {
    echo "quiet_runs_unwound: $row: $1" >&2
    failed=1
}

# What every script shares: values i from `first` into a channel, and the
# ends of a run (`how`): "whole" reaches its end, "signal" waits for one.
helpers='
Function Made(cc As Object) As Object
    If cc.Count = 0 Then cc.Init
    cc.AddNew "TIMHIS", 2
    Set Made = cc.Item(cc.Count)
    Made.ChanName = "W"
    Made.SampleRate = 100
End Function
Sub Ends(how As String)
    Dim i As Long
    Select Case how
    Case "error", "nested"
        Err.Raise 5
    Case "End"
        End
    Case "signal"
        Open "'"$d"'/ready" For Output As #9
        Close #9
        Do
            i = (i + 1) Mod 1000
        Loop
    End Select
End Sub
'
helpers+="$(cat "$(dirname "${BASH_SOURCE[0]}")/scripts/channel_helpers.bas")"

# writer <file> <holder> <how>: a script that writes 3,000 points to
# rec.quf and to new.quf through channels held as <holder> says, then ends
# as <how> says.
writer() {
    local main
    case "$2" in
    main) main='    Dim cc As New ChannelsCollection, c As Object, n As Object
    Set c = Made(cc)
    Set n = Made(cc)
    Debug.Print "header " & c.NewWriteHeader(target, whWrite) & n.NewWriteHeader(other, whWrite)
    Debug.Print "put " & Fill(c, 0, 3000) & Fill(n, 0, 3000)
    Ends how' ;;
    sub) main='    InSub target, other, how' ;;
    module) main='    Begin target, other
    Debug.Print "put " & Fill(gc, 0, 3000) & Fill(gn, 0, 3000)
    Ends how' ;;
    form) main='    Set uf = UserForms.Add()
    uf.UserDialog 150, 60, "Writer"
    uf.Show
    Begin target, other
    Debug.Print "put " & Fill(gc, 0, 3000) & Fill(gn, 0, 3000)
    Ends how' ;;
    esac
    printf '%s\n' "Dim gc As Object, gn As Object, uf As Object
Sub Begin(target As String, other As String)
    Dim cc As New ChannelsCollection
    Set gc = Made(cc)
    Set gn = Made(cc)
    Debug.Print \"header \" & gc.NewWriteHeader(target, whWrite) & gn.NewWriteHeader(other, whWrite)
End Sub
Sub InSub(target As String, other As String, how As String)
    Dim cc As New ChannelsCollection, c As Object, n As Object
    Set c = Made(cc)
    Set n = Made(cc)
    Debug.Print \"header \" & c.NewWriteHeader(target, whWrite) & n.NewWriteHeader(other, whWrite)
    Debug.Print \"put \" & Fill(c, 0, 3000) & Fill(n, 0, 3000)
    Ends how
End Sub
Sub Main()
    Dim target As String, other As String, how As String
    target = \"$d/rec.quf\"
    other = \"$d/new.quf\"
    how = \"$3\"
$main
End Sub
$helpers" >"$1"
}

# run <script> [<signal>]: the quiet run's exit code; its console in $home/out.
run() {
    local code=0 pid
    rm -f "$d/ready"
    "$stage/tazmero" /Q "/S$1" /X >"$home/out" 2>&1 &
    pid=$!
    if [ -n "${2:-}" ]; then
        for _ in $(seq 300); do
            [ -e "$d/ready" ] || ! kill -0 "$pid" 2>/dev/null && break
            sleep 0.1
        done
        [ -e "$d/ready" ] || fail "the script did not reach its wait"
        kill -"$2" "$pid" 2>/dev/null || true
    fi
    wait "$pid" || code=$?
    if grep -q "Callback=\|is unknown\|has not been called" "$home/out"; then fail "a raw callback line or a lost handle: $(cat "$home/out")"; fi
    return "$code"
}

said() {
    grep -qF -- "$1" "$home/out" || fail "no line \"$1\": $(cat "$home/out")"
}

# points <file>: what a read of the file gives (points, read, not equal to their index).
points() {
    printf 'Sub Main()\n    Debug.Print "check " & Check("%s")\nEnd Sub\n%s\n' "$1" "$helpers" >"$home/check.bas"
    "$stage/tazmero" /Q "/S$home/check.bas" /X >"$home/check.out" 2>&1 || true
    sed -n 's/^check //p' "$home/check.out"
}

# The recording: 10,000 points, written by a run that reaches its end.
row="the recording"
printf 'Sub Main()\n    Dim cc As New ChannelsCollection, c As Object\n    Set c = Made(cc)\n    c.NewWriteHeader "%s", whWrite\n    Debug.Print "put " & Fill(c, 0, 10000)\nEnd Sub\n%s\n' \
    "$d/rec.quf" "$helpers" >"$home/rec.bas"
run "$home/rec.bas" || fail "the recording was not written: $(cat "$home/out")"
[ "$(points "$d/rec.quf")" = "10000 10000 0" ] || fail "the recording does not read back"
cp "$d/rec.quf" "$home/rec.orig"

# Every file in the folder is one the rows expect.
only_expected() {
    local extra
    extra="$(ls -A "$d" | grep -vxE 'rec\.quf|ready|new\.quf' || true)"
    [ -z "$extra" ] || fail "left in the folder: $extra"
}

for holder in main sub module form; do
    for how in error End INT TERM nested; do
        row="$holder, $how"
        rm -f "$d/new.quf"
        signal=""
        ending="$how"
        case "$how" in INT | TERM)
            signal="$how"
            ending="signal"
            ;;
        esac
        writer "$home/writer.bas" "$holder" "$ending"
        script="$home/writer.bas"
        if [ "$how" = nested ]; then
            printf 'Sub Main()\n    Debug.Print "nested " & Application.RunScript("%s")\n    Debug.Print "outer goes on"\nEnd Sub\n' \
                "$home/writer.bas" >"$home/outer.bas"
            script="$home/outer.bas"
        fi
        code=0
        run "$script" "$signal" || code=$?
        said "header 11"
        said "put 30003000"
        if [ "$how" = nested ]; then
            said "nested False"
            said "outer goes on"
        else
            [ "$code" != 0 ] || fail "the run ended with 0"
        fi
        cmp -s "$d/rec.quf" "$home/rec.orig" || fail "the recording changed: $(points "$d/rec.quf")"
        [ ! -e "$d/new.quf" ] || fail "new.quf was made"
        only_expected
        said "$d/rec.quf"
        said "$d/new.quf"
    done
done

# A run that handles the error of the Sub that held the channel goes on: the
# file is finished as when the channel goes at the Sub's end.
row="an error handled, the run goes on"
writer "$home/writer.bas" sub error
sed -i 's/^    InSub target, other, how$/    On Error Resume Next\n    InSub target, other, how\n    Debug.Print "went on " \& Err.Number/' "$home/writer.bas"
run "$home/writer.bas" || fail "the run failed: $(cat "$home/out")"
said "went on 5"
for f in rec new; do
    [ "$(points "$d/$f.quf")" = "3000 3000 0" ] || fail "$f.quf does not hold the 3,000 points: $(points "$d/$f.quf")"
done
only_expected

# Runs that reach their end put the points in place, however the channel is held.
for holder in main sub module form; do
    row="$holder, whole"
    cp "$home/rec.orig" "$d/rec.quf"
    rm -f "$d/new.quf"
    writer "$home/writer.bas" "$holder" whole
    run "$home/writer.bas" || fail "the run failed: $(cat "$home/out")"
    said "put 30003000"
    for f in rec new; do
        [ "$(points "$d/$f.quf")" = "3000 3000 0" ] || fail "$f.quf does not hold the 3,000 points: $(points "$d/$f.quf")"
    done
    only_expected
done

# A channel in a module variable writes on after its collection's Sub
# returned, in blocks, and its file is whole at the run's end.
row="a module variable's channel writes on"
rm -f "$d/new.quf"
writer "$home/writer.bas" module whole
sed -i 's/^    Debug.Print "put " & Fill(gc, 0, 3000) & Fill(gn, 0, 3000)$/    Debug.Print "blocks " \& Fill(gn, 0, 1000) + Fill(gn, 1000, 1000) + Fill(gn, 2000, 1000)/' "$home/writer.bas"
run "$home/writer.bas" || fail "the run failed: $(cat "$home/out")"
said "blocks 3000"
[ "$(points "$d/new.quf")" = "3000 3000 0" ] || fail "new.quf does not hold the 3,000 points: $(points "$d/new.quf")"

exit "$failed"
