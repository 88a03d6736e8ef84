#!/usr/bin/env bash
# A quiet run in which a file it was asked to write was not written ends
# with a failure code, whichever object held the file: a channel of the
# ChannelsList, of a collection local to a Sub, or kept in a module variable,
# WriteFile, Material.Save, an analysis's result and SaveChannelsToASCII.
# Each writer writes over an old file of its target, one run each, when the
# writes meet:
#   limit      the size limit of `ulimit -f`;
#   full       a full disk (a small tmpfs the test mounts);
#   eio        a disk that answers EIO to the writes of the temporaries (the
#              test file system);
#   inuse      another copy of the program holding every target;
#   readerror  a disk that answers EIO to the reads of the temporaries: only
#              the writers that read back what they wrote meet it (the Quf
#              writer, the formats that keep their values on the disk until
#              the file is finished, the block writer of Tolva files).
# Each run must end with a failure code, leave the old file byte for byte
# and nothing beside it, tell the failure once in words naming the file,
# show none of the kernel's raw lines, and let the script see the failure
# where the call answers one (0 or False; Material.Save is a Sub that
# answers nothing). A condition the machine cannot make (mounts need root,
# the test file system /dev/fuse) is skipped (77) with a line saying why.
#   quiet_unwritten.sh <stage> <condition> [<testfs program>]
set -euo pipefail
stage="$(cd "$1" && pwd)"
condition="$2"
testfs="${3:-}"
# shellcheck source=run_helpers.sh
source "$(dirname "$0")/run_helpers.sh"
# shellcheck source=../../../tests/support/test_share.sh
source "$(dirname "$0")/../../../tests/support/test_share.sh"
TESTFS="$testfs"

failures=0
fail() {
    echo "quiet unwritten ($condition): $*" >&2
    failures=$((failures + 1))
}

mounted=""
holder=""
cleanup() {
    [ -n "$holder" ] && kill "$holder" 2>/dev/null && wait "$holder" 2>/dev/null
    [ -n "$mounted" ] && umount -l "$mounted" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT

# The writers, one script each; GetParam(1) is the target, GetParam(2) a
# recording to read. The channel writers put 100 blocks of 1,000 points.
puts='For k = 1 To 100: r = c.PutDoubleBuffer(v, 1000): Next k'
bas "$home/list.bas" 'Dim c As Object, v(0 To 999) As Double, k As Long, r As Long' \
    'ChannelsList.AddNew "TIMHIS", 2' 'Set c = ChannelsList.Item(ChannelsList.Count)' \
    'c.ChanName = "W": c.SampleRate = 100' \
    'Debug.Print "header " & c.NewWriteHeader(GetParam(1), whWrite)' "$puts" \
    'Debug.Print "last put " & r'
{
    echo 'Sub Main()'
    echo '    WriteIt GetParam(1)'
    echo 'End Sub'
    echo 'Sub WriteIt(name As String)'
    echo '    Dim cl As New ChannelsCollection, c As Object, v(0 To 999) As Double, k As Long, r As Long'
    echo '    cl.Init'
    echo '    cl.AddNew "TIMHIS", 2'
    echo '    Set c = cl.Item(cl.Count)'
    echo '    c.ChanName = "W": c.SampleRate = 100'
    echo '    Debug.Print "header " & c.NewWriteHeader(name, whWrite)'
    echo "    $puts"
    echo '    Debug.Print "last put " & r'
    echo 'End Sub'
} | sed 's/$/\r/' >"$home/local.bas"
{
    echo 'Dim c As Object'
    echo 'Sub Main()'
    echo '    Dim v(0 To 999) As Double, k As Long, r As Long'
    echo '    Begin GetParam(1)'
    echo "    $puts"
    echo '    Debug.Print "last put " & r'
    echo 'End Sub'
    echo 'Sub Begin(name As String)'
    echo '    Dim cl As New ChannelsCollection'
    echo '    cl.Init'
    echo '    cl.AddNew "TIMHIS", 2'
    echo '    Set c = cl.Item(cl.Count)'
    echo '    c.ChanName = "W": c.SampleRate = 100'
    echo '    Debug.Print "header " & c.NewWriteHeader(name, whWrite)'
    echo 'End Sub'
} | sed 's/$/\r/' >"$home/module.bas"
# format TYPE: WriteFile of the recording.
writefile() {
    bas "$home/writefile_$1.bas" 'Dim wf As New WriteFile' "wf.OutputType = $1" \
        'wf.Channels.AddFile GetParam(2)' 'wf.Output = GetParam(1)' \
        'Debug.Print "writefile " & wf.Run()'
}
for type in wfQUF wfDAC wfRPCIII wfASCII wfMatLab wfMDAS wfWAV; do writefile "$type"; done
bas "$home/material.bas" 'Dim m As New Material' 'm.MaterialName = String(300000, "x")' \
    'm.Save GetParam(1)' 'Debug.Print "saved, Err " & Err.Number'
bas "$home/analysis.bas" 'Dim f As New Filter' 'f.Channels.AddFile GetParam(2)' \
    'f.Output = GetParam(1)' 'Debug.Print "filter " & f.Run()'
bas "$home/ascii.bas" 'Dim s As New ChannelsCollection' 's.Init' 's.AddFile GetParam(2)' \
    'Debug.Print "ascii " & Application.SaveChannelsToASCII(s, GetParam(1), False)'

# The recording the writers read: 400,000 points, larger than any limit
# below, and than what the Quf writer gathers before it writes (1 MB): a
# Quf result that large reads back records it wrote to link the next.
source_file="$home/source.quf"
bas "$home/source.bas" 'Dim c As Object, v(0 To 999) As Double, k As Long, i As Long' \
    'ChannelsList.AddNew "TIMHIS", 2' 'Set c = ChannelsList.Item(ChannelsList.Count)' \
    'c.ChanName = "W": c.SampleRate = 100' 'c.NewWriteHeader GetParam(1), whWrite' \
    'For k = 1 To 400' '    For i = 0 To 999: v(i) = Sin((k * 1000 + i) / 50): Next i' \
    '    c.PutDoubleBuffer v, 1000' 'Next k'
"$program" /Q "/S$home/source.bas" /X "$source_file" >"$home/out" 2>&1 ||
    fail "the recording to read could not be written: $(cat "$home/out")"

# writer NAME: the target's extension and what the script must say.
target_of() {
    case "$1" in
    material) echo "$folder/$1.mat" ;;
    ascii | writefile_wfASCII) echo "$folder/$1.txt" ;;
    writefile_wfDAC) echo "$folder/$1.dac" ;;
    writefile_wfRPCIII) echo "$folder/$1.rsp" ;;
    writefile_wfMatLab) echo "$folder/$1.mat" ;;
    writefile_wfMDAS) echo "$folder/$1.th" ;;
    writefile_wfWAV) echo "$folder/$1.wav" ;;
    *) echo "$folder/$1.quf" ;;
    esac
}
seen_by_script() {
    case "$1" in
    # A read error of the Quf writer's own records may come only as the file
    # is finished, after the last put.
    list | local | module) [ "$condition" = readerror ] || echo "last put 0" ;;
    writefile_*) echo "writefile False" ;;
    analysis) echo "filter False" ;;
    ascii) echo "ascii False" ;;
    material) echo "saved, Err 0" ;;
    esac
}

# row WRITER: one quiet run of the writer's script over an old target.
row() {
    local writer="$1" target rc=0 told
    target="$(target_of "$writer")"
    printf 'the old %s\n' "$writer" >"$target"
    cp "$target" "$home/old"
    (
        [ "$condition" = limit ] && ulimit -f 128
        exec "$program" /Q "/S$home/$writer.bas" /X "$target" "$source_file"
    ) >"$home/out" 2>"$home/err" || rc=$?
    local said
    said="$(cat "$home/out" "$home/err")"
    if [ "$rc" -eq 0 ]; then
        fail "$writer: the run ended with 0: $said"
    elif [ "$rc" -ge 128 ]; then
        fail "$writer: the run was killed ($rc): $said"
    fi
    cmp -s "$target" "$home/old" || fail "$writer: the old file was not kept: $(head -c 64 "$target" | od -c | head -3)"
    # (The holder's own temporaries stay while it holds the files.)
    [ "$condition" = inuse ] || ! ls -A "$folder" | grep -q "\.writing-" ||
        fail "$writer: a temporary was left: $(ls -A "$folder")"
    # Told once, naming the file and why (a warning of the save, as names
    # a format cuts, may name the file too).
    told="$(grep -F -- "$target" <<<"$said" | grep -cE "$why" || true)"
    [ "$told" -eq 1 ] || fail "$writer: told $told times, not once, that and why ($why) it was not written: $said"
    ! grep -qE "Callback=|^KELO::|kelo[A-Z][A-Za-z]+: " <<<"$said" || fail "$writer: raw lines: $said"
    local seen
    seen="$(seen_by_script "$writer")"
    [ -z "$seen" ] || grep -qx "$seen" <(tr -d '\r' <"$home/out") ||
        fail "$writer: the script did not see '$seen': $said"
}

writers=(list local module writefile_wfQUF material analysis ascii)
folder="$home/files"
# What the words naming the file must say.
case "$condition" in
limit) why='ulimit -f' ;;
full) why='the disk is full' ;;
eio) why='the disk reported an error' ;;
readerror) why='the disk reported an error|could not be read back' ;;
inuse) why='is writing it now' ;;
esac
case "$condition" in
limit) ;;
full)
    if [ "$(id -u)" -ne 0 ]; then
        echo "skipped: only root can mount the small disk"
        exit 77
    fi
    folder="$home/small"
    mkdir "$folder"
    if ! mount -t tmpfs -o size=1024k tmpfs "$folder"; then
        echo "skipped: a tmpfs could not be mounted at $folder"
        exit 77
    fi
    mounted="$folder"
    # 64 KiB left: each writer's temporary fills it.
    dd if=/dev/zero of="$folder/filler" bs=1k count=960 status=none
    ;;
eio | readerror)
    rules="$home/ioerror"
    mkdir "$home/backing"
    rc=0
    share_mount "$home/backing" "$home/share" "ioerror=$rules" || rc=$?
    [ "$rc" -eq 0 ] || exit "$rc"
    mounted="$home/share"
    folder="$home/share"
    if [ "$condition" = eio ]; then
        # The temporaries: a file written under a hidden name, and the files
        # in a hidden folder, not the hold a writer inside that folder
        # takes there (".<name>.hold", its draft ".<name>.holding-XXXXXX").
        printf '%s\n' 'write *.writing-??????' 'write *.writing-??????/[!.]*' >"$rules"
    else
        echo 'read *.writing-*' >"$rules"
        writers=(list writefile_wfQUF writefile_wfMDAS writefile_wfDAC writefile_wfRPCIII writefile_wfASCII writefile_wfMatLab
            writefile_wfWAV analysis ascii)
    fi
    ;;
inuse)
    # Another copy of the program (its own home) holds every target until
    # the file "release" is there.
    mkdir "$home/holder"
    lines=()
    n=0
    for writer in "${writers[@]}"; do
        n=$((n + 1))
        lines+=("Open \"$(target_of "$writer")\" For Output As #$n")
    done
    bas "$home/hold.bas" "${lines[@]}" 'Open GetParam(1) For Output As #99: Close #99' \
        'Do While Dir(GetParam(2)) = ""' '    Application.Sleep 50' 'Loop' 'Error 5'
    (HOME="$home/holder" exec "$program" /Q "/S$home/hold.bas" /X "$home/holding" "$home/release" \
        >"$home/holder.out" 2>&1) &
    holder=$!
    for _ in $(seq 2400); do [ -e "$home/holding" ] && break; sleep 0.05; done
    [ -e "$home/holding" ] || {
        echo "quiet unwritten (inuse): the holder did not start: $(cat "$home/holder.out")" >&2
        exit 1
    }
    ;;
*)
    echo "quiet unwritten: unknown condition '$condition'" >&2
    exit 2
    ;;
esac

for writer in "${writers[@]}"; do row "$writer"; done

if [ "$condition" = limit ]; then
    # A script run by another (the local collection's) fails the outer run.
    bas "$home/outer.bas" 'Debug.Print "ran " & Application.RunScript(GetParam(2))'
    rc=0
    (ulimit -f 128 && exec "$program" /Q "/S$home/outer.bas" /X "$folder/inner.quf" "$home/local.bas") \
        >"$home/out" 2>&1 || rc=$?
    # The inner script's GetParam(1) is the outer's.
    grep -qx "ran False" <(tr -d '\r' <"$home/out") || fail "RunScript did not answer False: $(cat "$home/out")"
    [ "$rc" -eq 1 ] || fail "the outer script's run ended with $rc: $(cat "$home/out")"
    [ ! -e "$folder/inner.quf" ] || fail "the inner script's file was left"

    # A file written whole after a failure (a script that tries again,
    # smaller) is written: that run ends with 0.
    bas "$home/again.bas" 'Dim c As Object, v(0 To 999) As Double, k As Long, r As Long' \
        'ChannelsList.AddNew "TIMHIS", 2' 'Set c = ChannelsList.Item(ChannelsList.Count)' \
        'c.ChanName = "W": c.SampleRate = 100' 'c.NewWriteHeader GetParam(1), whWrite' "$puts" \
        'Debug.Print "first " & r' 'ChannelsList.Remove ChannelsList.Count' \
        'ChannelsList.AddNew "TIMHIS", 2' 'Set c = ChannelsList.Item(ChannelsList.Count)' \
        'c.ChanName = "W": c.SampleRate = 100' 'c.NewWriteHeader GetParam(1), whWrite' \
        'Debug.Print "again " & c.PutDoubleBuffer(v, 10)'
    rc=0
    (ulimit -f 128 && exec "$program" /Q "/S$home/again.bas" /X "$folder/again.quf") >"$home/out" 2>&1 || rc=$?
    grep -qx "again 10" <(tr -d '\r' <"$home/out") || fail "the second write failed: $(cat "$home/out")"
    [ "$rc" -eq 0 ] || fail "the run whose file was written at its second try ended with $rc: $(cat "$home/out")"
    [ "$(stat -c %s "$folder/again.quf" 2>/dev/null || echo 0)" -lt 65536 ] ||
        fail "the file is not the second write's"
fi
if [ -n "$holder" ]; then
    touch "$home/release"
    wait "$holder" || true
    holder=""
    for writer in "${writers[@]}"; do
        [ "$(cat "$(target_of "$writer")")" = "the old $writer" ] || fail "$writer: the holder's file changed"
    done
    ! ls -A "$folder" | grep -q "\.writing-\|\.hold$" || fail "left beside the files: $(ls -A "$folder")"
fi
[ "$failures" -eq 0 ] || exit 1
echo "quiet unwritten ($condition): ${writers[*]}: each failed the run, told once, old file kept"
