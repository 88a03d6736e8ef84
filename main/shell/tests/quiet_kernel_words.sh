#!/usr/bin/env bash
# What goes wrong in a quiet run is told in the program's words, and the run
# fails where the script or the workspace did: no line of the kernel's or
# Perl's own reaches the console. Each case is one quiet run: its exit code,
# the words on standard error, and none of the raw lines.
#   a workspace nested 600 deep   read as no workspace, said why, run goes on
#   WriteFile.Run, no channels    the run did not run, and why
#   AddFile on a plot's channels  an error the script sees
#   XMLDoc.NewNode of no XML name an error the script sees, no file saved
#   a Filter's channels into MDAS   written, all four read back, nothing else
#                                 left; a name MDAS cannot take: the name
#                                 that would serve is in the result's folder
#   a zero-phase Filter whose temporary the disk cannot take
#                                 the run fails, saying why, as a plain
#                                 Filter's does
#   SaveChannelsToASCII of no channels
#                                 False, said why, the run fails, no file
#   a channel file whose share vanished while it was written
#                                 the run fails; the words name the file the
#                                 script gave, not the handle it was reached
#                                 by; the old recording stays
#   a workspace not saved         the run fails, saying why
#   quiet_kernel_words.sh <stage> [<testfs program>]
set -euo pipefail
stage="$1"
testfs="${2:-}"
# shellcheck source=run_helpers.sh
source "$(dirname "$0")/run_helpers.sh"

failures=0
fail() {
    echo "quiet kernel words ($case): $*" >&2
    for f in out err; do
        [ -f "$home/$f" ] && { echo "--- $f" >&2; cat -A "$home/$f" >&2; }
    done
    failures=$((failures + 1))
}

# Lines the kernel, Perl or keloapi write of themselves.
raw='\.pm line [0-9]|Deep recursion|^KELO[: ]|keloObject[A-Za-z]*:|Can'"'"'t locate|Perl returned'

# run CASE WANTED-EXIT WORDS SCRIPT-LINE...: one quiet run of a script of
# those lines; WORDS must stand on standard error.
run() {
    case="$1"
    local want="$2" words="$3"
    shift 3
    bas "$home/case.bas" "$@"
    local rc=0
    "$program" /Q "/S$home/case.bas" /X >"$home/out" 2>"$home/err" || rc=$?
    [ "$rc" -eq "$want" ] || fail "exit $rc, not $want"
    grep -qF -- "$words" "$home/err" || fail "the words \"$words\" were not said"
    ! grep -qE -- "$raw" "$home/out" "$home/err" || fail "a raw line reached the console"
    grep -q "after" "$home/out" && [ "$want" -ne 0 ] && fail "the script went on after its error"
    return 0
}

workspace="$home/Documents/Kavro/Tazmero/Users/$(id -un).cfg"
recording="$home/files/r.txt"
printf 'DM_NumLogChans=1\nDM_LogicalChan=1\nDM_ChanName=Load\nDM_SampleRate=10\nDM_Start=\n1\n2\n3\n' \
    >"$recording"

# A first run makes the workspace; then a list in it nested 600 deep.
bas "$home/first.bas" 'Debug.Print "first"'
"$program" /Q "/S$home/first.bas" /X >/dev/null 2>&1 || { case=first; fail "the first run failed"; }
python3 - "$workspace" <<'EOF'
import sys
text = open(sys.argv[1]).read()
at = text.index('"properties": {') + len('"properties": {')
open(sys.argv[1], "w").write(text[:at] + '"Nested": ' + "[" * 600 + "]" * 600 + "," + text[at:])
EOF
run "a workspace nested 600 deep" 0 "nests its values more than 512 deep" 'Debug.Print "ran"'
grep -qx "ran" "$home/out" || fail "the script did not run"

run "WriteFile.Run with no channels" 1 \
    "WriteFile did not run: property 'Channels': there are no channels to write." \
    'Dim wf As New WriteFile' 'wf.OutputType = wfASCII' "wf.Output = \"$home/files/o.txt\"" \
    'Debug.Print "writefile " & wf.Run()'
[ ! -e "$home/files/o.txt" ] || fail "a file was written"

run "AddFile on a plot's channels" 1 "AddFile: these channels take no file" \
    'Dim p As Object' 'Set p = Plots.Add(plotOverPlot)' "p.Channels.AddFile \"$recording\"" \
    'Debug.Print "after"'

for name in 'x<y' 'a b' 'um/m'; do
    rm -f "$home/files/doc.xml"
    run "NewNode(\"$name\")" 1 "NewNode: \"$name\" is no XML name" \
        'Dim d As New XMLDoc' 'Debug.Print d.LoadXML("<r/>")' "d.Root.AppendChild d.NewNode(\"$name\")" \
        "d.Save \"$home/files/doc.xml\"" 'Debug.Print "after"'
    [ ! -e "$home/files/doc.xml" ] || fail "the document was saved"
done

# A Filter writes its channels one after the other: an MDAS file takes them
# all, laid out in scans at its close, and nothing else is left.
rm -f "$home/files/RUN1.TH" "$home/files/RUN1.ID"
case="a Filter's channels into an MDAS file"
bas "$home/case.bas" 'Dim f As New Filter' 'f.FilterType = fltButterworth: f.PassType = fltLowPass' \
    'f.Order = 4: f.Cutoff1 = 0.2' "f.Channels.AddFile \"$stage/Examples/StrainGaugeRecording.quf\"" \
    "f.Output = \"$home/files/RUN1.TH\"" 'Debug.Print "filter " & f.Run()' \
    'Dim back As New ChannelsCollection' 'back.Init' "back.AddFile \"$home/files/RUN1.TH\"" \
    'Debug.Print "read " & back.Count'
"$program" /Q "/S$home/case.bas" /X >"$home/out" 2>"$home/err" || fail "the run failed"
grep -qx "filter True" "$home/out" || fail "the Filter failed"
grep -qx "read 4" "$home/out" || fail "the result was not read back whole"
! grep -qE -- "$raw|/proc/self/fd" "$home/out" "$home/err" || fail "a raw line or a hidden path was told"
[ "$(ls -A "$home/files" | grep -E 'RUN1|writing|hold' | tr '\n' ' ')" = "RUN1.ID RUN1.TH " ] ||
    fail "left: $(ls -A "$home/files")"
run "a Filter into a name MDAS cannot take" 1 "$home/files/RUN_1.TH would serve." \
    'Dim f As New Filter' "f.Channels.AddFile \"$recording\"" "f.Output = \"$home/files/RUN-1.TH\"" \
    'Debug.Print "filter " & f.Run()'
! grep -qE -- '/proc/self/fd' "$home/err" || fail "a hidden path was told"

# The zero-phase Filter's scratch folder on a disk too small for its forward
# result (4 bytes a point of a recording of 10,000).
scratch="$home/Documents/Kavro/Tazmero/Tmp"
mkdir -p "$scratch"
if mount -t tmpfs -o size=4k,mode=700 tmpfs "$scratch" 2>/dev/null; then
    run "a zero-phase Filter whose temporary cannot be written" 1 \
        "Cannot write the temporary file of zero-phase filtering in '$scratch': the disk is full" \
        'Dim f As New Filter' 'f.FilterType = fltButterworth: f.PassType = fltLowPass' \
        'f.Order = 4: f.Cutoff1 = 0.2: f.ZeroPhase = True' \
        "f.Channels.AddFile \"$stage/Examples/StrainGaugeRecording.quf\"" \
        "f.Output = \"$home/files/zero.quf\"" 'Debug.Print "filter " & f.Run()'
    umount "$scratch"
    grep -qx "filter False" "$home/out" || fail "the Filter did not fail"
    [ ! -e "$home/files/zero.quf" ] || fail "a result was written"
else
    echo "quiet kernel words: the zero-phase Filter's full scratch disk is not tried: no tmpfs can be mounted here" >&2
fi

run "SaveChannelsToASCII of no channels" 1 \
    "No channels selected! $home/files/none.txt was not written: the collection holds no channel." \
    'Dim cl As New ChannelsCollection' 'cl.Init' \
    "Debug.Print \"saved \" & SaveChannelsToASCII(cl, \"$home/files/none.txt\", False)"
grep -qx "saved False" "$home/out" || fail "SaveChannelsToASCII did not answer False"
[ ! -e "$home/files/none.txt" ] || fail "a file was written"

# A share whose server ends (the test file system, started here and ended by
# the script) while a channel file on it is written.
if [ -z "$testfs" ] || [ ! -x "$testfs" ] || [ "$(id -u)" -ne 0 ] || [ ! -w /dev/fuse ]; then
    echo "quiet kernel words: the vanishing share is not tried: it needs the test file system, root and /dev/fuse" >&2
else
    mkdir -p "$home/backing" "$home/share"
    printf 'the old recording' >"$home/backing/z.quf"
    "$testfs" "$home/backing" "$home/share" -o flock=local -f 2>/dev/null &
    server=$!
    for _ in $(seq 100); do mountpoint -q "$home/share" && break; sleep 0.1; done
    if mountpoint -q "$home/share"; then
        run "a channel file whose share vanished" 1 \
            "Cannot write $home/share/z.quf: transport endpoint is not connected" \
            'Dim cc As New ChannelsCollection, c As Object, v(0 To 999) As Double, k As Long' \
            'cc.Init' 'cc.AddNew "TIMHIS", 2' 'Set c = cc.Item(1)' 'c.ChanName = "W": c.SampleRate = 100' \
            "c.NewWriteHeader \"$home/share/z.quf\", whWrite" 'For k = 1 To 10: c.PutDoubleBuffer v, 1000: Next k' \
            "Shell \"kill $server\"" 'Application.Sleep 500' 'For k = 1 To 10: c.PutDoubleBuffer v, 1000: Next k'
        ! grep -qF "/proc/self/fd" "$home/err" || fail "the words name the handle the file was reached by"
        [ "$(cat "$home/backing/z.quf")" = "the old recording" ] || fail "the old recording was not kept"
    else
        echo "quiet kernel words: the vanishing share is not tried: the test file system could not be mounted" >&2
    fi
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    umount -l "$home/share" 2>/dev/null || true
fi

# The workspace file is larger than the files the run may write.
size=$(($(stat -c %s "$workspace") / 1024))
[ "$size" -ge 4 ] || { case="a workspace not saved"; fail "the workspace is only $size KiB"; }
(
    failures=0
    ulimit -f $((size / 2))
    run "a workspace not saved" 1 "The workspace could not be saved to $workspace" 'Debug.Print "ran"'
    exit "$failures"
) || failures=$((failures + $?))

[ "$failures" -eq 0 ] || exit 1
echo "quiet kernel words: ok"
