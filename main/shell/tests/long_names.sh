#!/usr/bin/env bash
# Names as long as the file system takes (up to 255 bytes, in one-byte and
# in two-byte characters) and paths up to the system's 4,095 bytes are saved
# by a quiet script: a file For Output (the program's own writer), data files
# of every format the kernel writes, and object files. Each row: the writer,
# the name's or path's bytes, and what is on the disk afterwards or what a
# later start reads back.
set -euo pipefail
stage="$1"
# shellcheck source=run_helpers.sh
source "$(dirname "$0")/run_helpers.sh"
recording="$stage/Examples/StrainGaugeRecording.quf"

fail() {
    echo "long names: $*" >&2
    [ -f "$home/err" ] && cat "$home/err" >&2
    exit 1
}
# name BYTES [CHARACTER]: a name of that many bytes ending in .txt, of that
# character as far as it goes and "a" for the bytes left.
name() {
    local bytes="$1" c="${2:-n}" n="" unit
    unit="$(printf %s "$c" | wc -c)"
    for _ in $(seq $(((bytes - 4) / unit))); do n+="$c"; done
    for _ in $(seq $(((bytes - 4) % unit))); do n="a$n"; done
    printf %s "$n.txt"
}

# One run writes every name twice through each writer: the second write
# replaces the first.
lines=('Dim wf As New WriteFile' "wf.Channels.AddFile \"$recording\"")
names=()
for bytes in 200 201 238 250 255; do
    for c in n ü; do
        n="$(name "$bytes" "$c")"
        [ "$(printf %s "$n" | wc -c)" -eq "$bytes" ] || fail "test name of $bytes bytes"
        names+=("$bytes$c:$n")
        for text in one two; do
            lines+=("Open \"$home/files/$n\" For Output As #1" "Print #1, \"$text\"" 'Close #1')
        done
        lines+=("wf.Output = \"$home/files/${n%.txt}.quf\""
            "If Not wf.Run() Then Debug.Print \"refused $bytes$c\""
            "If Not wf.Run() Then Debug.Print \"refused again $bytes$c\"")
    done
done
bas "$home/w.bas" "${lines[@]}"
"$program" /Q "/S$home/w.bas" /X >"$home/k.out" 2>"$home/err" || fail "the writing script failed"
printf '%-12s %-6s %s\n' writer bytes result
for entry in "${names[@]}"; do
    row="${entry%%:*}" n="${entry#*:}"
    [ "$(tr -d '\r' <"$home/files/$n")" = "two" ] || fail "For Output, $row: not written"
    printf '%-12s %-6s %s\n' "For Output" "$row" "written and replaced"
    ! grep -q "refused.* $row\$" "$home/k.out" || fail "WriteFile, $row: refused"
    [ -s "$home/files/${n%.txt}.quf" ] || fail "WriteFile, $row: no file"
    printf '%-12s %-6s %s\n' "WriteFile" "$row" "written and replaced"
done
left="$(ls -A "$home/files" | grep -c '^\.' || true)"
[ "$left" -eq 0 ] || fail "temporaries were left: $(ls -A "$home/files" | grep '^\.')"

# A path near 4,096 bytes: folders of 250 bytes, then a name that brings the
# whole to 4,090 bytes.
deep="$home/files"
while [ $((${#deep} + 251)) -le 4088 ]; do deep="$deep/$(printf 'd%.0s' $(seq 250))"; done
mkdir -p "$deep"
n="$(name $((4090 - ${#deep} - 1)))"
bas "$home/w.bas" "Open \"$deep/$n\" For Output As #1" 'Print #1, "deep"' 'Close #1'
"$program" /Q "/S$home/w.bas" /X >/dev/null 2>"$home/err" || fail "a path of 4,090 bytes"
[ "$(cd "$deep" && tr -d '\r' <"$n")" = "deep" ] || fail "a path of 4,090 bytes: not written"
printf '%-12s %-6s %s\n' "For Output" "4090p" "written"

# Data files at paths of 4,080 to 4,095 bytes and with names of 255 bytes,
# in every format the program writes (WriteFile through each translator, a
# channel that writes its own file, an object file): a later start reads
# each back as it reads the same file at a short path, channel by channel
# and value by value, and no hidden temporary is left. The hidden folder
# such a write makes, or the path written in it, is longer than the system
# takes, though the file's own path is not.
# A folder of 3,900 bytes: names of 179 to 194 bytes bring paths to 4,080
# .. 4,095 bytes.
deep="$home/files"
while [ $((${#deep} + 251)) -le 3900 ]; do deep="$deep/$(printf 'd%.0s' $(seq 250))"; done
deep="$deep/$(printf 'e%.0s' $(seq $((3900 - ${#deep} - 1))))"
mkdir -p "$deep" "$home/files/short" "$home/files/named"
[ ${#deep} -eq 3900 ] || fail "test folder of ${#deep} bytes"
points=1024
helpers='
Function Want(k As Long, i As Long) As Double
    Want = 100 * Sin(0.01 * i * k) + k
End Function
Sub MakeSource(path As String)
    Dim l As New ChannelsCollection, c As Object, k As Long, i As Long, v() As Double
    l.Init
    ReDim v(0 To '$points' - 1)
    For k = 1 To 2
        l.AddNew "TIMHIS", 2
        Set c = l.Item(k)
        c.ChanName = Chr(64 + k)
        c.SampleRate = 100
        For i = 0 To '$points' - 1
            v(i) = Want(k, i)
        Next i
        If k = 1 Then c.NewWriteHeader path, whWrite Else c.NewWriteHeader path, whAppend
        If c.PutDoubleBuffer(v, '$points') <> '$points' Then Debug.Print "source not written"
    Next k
    l.Clear
End Sub
Function Compare(files As String, scaled As Boolean) As String
    Dim l As New ChannelsCollection, f As Variant, k As Long, i As Long, n As Long, got As Long
    Dim v() As Double, worst As Double, names As String, points As String, scale As Double
    l.Init
    For Each f In Split(files, "|")
        l.AddFile f
    Next f
    scale = 1
    If scaled Then scale = 102 / 32767
    For k = 1 To l.Count
        names = names & l(k).ChanName
        n = l(k).NumPoints
        points = points & " " & n
        ReDim v(0 To n)
        l(k).SetPosition 0
        got = l(k).GetDoubleBuffer(v, n)
        For i = 0 To got - 1
            If i < '$points' Then
                If Abs(v(i) * scale - Want(k, i)) > worst Then worst = Abs(v(i) * scale - Want(k, i))
            End If
        Next i
    Next k
    Compare = l.Count & " " & names & points & " " & Format(worst / 102, "0.0E+00")
End Function
'
# The formats: output type, extension, how near a value comes back (a
# fraction of the channels' peak: 16-bit formats keep a step of it). ASCII
# comes twice: with its metadata (the ASCII translator) and as plain columns.
formats=("wfQUF quf 1e-6" "wfDAC dac 1e-6" "wfASCII txt 1e-6" "plain txt 1e-6" "wfMatLab mat 1e-6"
    "wfRPCIII rsp 1e-4" "wfWAV wav 1e-4" "wfMDAS th 1e-4")
# The rows: a label, the folder, the path's bytes (0: a short one).
rows=("short $home/files/short 0" "4080 $deep 4080" "4094 $deep 4094" "4095 $deep 4095"
    "255name $home/files/named 0")
# path ROW-FOLDER BYTES PREFIX EXT: a path in that folder beginning with the
# prefix, of BYTES bytes (or a name of 255 bytes for the row "255name", or a
# short one).
longpath() {
    local folder="$1" bytes="$2" prefix="$3" ext="$4" label="$5" n
    case "$label" in
        short) bytes=$((${#folder} + 1 + ${#prefix} + 4 + 1 + ${#ext})) ;;
        255name) bytes=$((${#folder} + 1 + 255)) ;;
    esac
    n="$prefix$(printf 'n%.0s' $(seq $((bytes - ${#folder} - 1 - ${#prefix} - 1 - ${#ext}))))"
    printf %s "$folder/$n.$ext"
}
write=("MakeSource \"$home/files/source.quf\"" 'Dim wf As New WriteFile'
    "wf.Channels.AddFile \"$home/files/source.quf\"")
check=()
for row in "${rows[@]}"; do
    read -r label folder bytes <<<"$row"
    for format in "${formats[@]}"; do
        read -r type ext _ <<<"$format"
        p="$(longpath "$folder" "$bytes" "$type${label}x" "$ext" "$label")"
        files="$p"
        [ "$label" = short ] || [ ${#p} -eq $((bytes ? bytes : ${#folder} + 256)) ] || fail "$label: a test path of ${#p} bytes"
        if [ "$type" = wfDAC ]; then
            # One channel a file, named after it ("_A"): those names have
            # the row's bytes.
            p="${p%nn.dac}.dac"
            files="${p%.dac}_A.dac|${p%.dac}_B.dac"
        fi
        if [ "$type" = plain ]; then
            write+=("wf.OutputType = wfASCII" "wf.OutputMetaData = False")
        else
            write+=("wf.OutputType = $type" "wf.OutputMetaData = True")
        fi
        # Each written twice: the second replaces the first.
        write+=("wf.Output = \"$p\"" "If Not wf.Run() Then Debug.Print \"refused $label $type\""
            "If Not wf.Run() Then Debug.Print \"refused again $label $type\"")
        scaled=False
        [ "$type" = wfWAV ] && scaled=True
        check+=("Debug.Print \"row $label $type \" & Compare(\"$files\", $scaled)")
    done
    # A channel that writes its own file, and an object file.
    p="$(longpath "$folder" "$bytes" "Channel${label}x" quf "$label")"
    write+=("MakeSource \"$p\"")
    check+=("Debug.Print \"row $label Channel \" & Compare(\"$p\", False)")
    p="$(longpath "$folder" "$bytes" "Object${label}x" kob "$label")"
    write+=("wf.Save \"$p\"")
    check+=("Debug.Print \"row $label Object \" & o.Load(\"$p\") & \" \" & o.ObjectName & \" \" & o.size(\"Channels\")")
done
bas "$home/w.bas" "${write[@]}"
printf '%s\n' "$helpers" >>"$home/w.bas"
"$program" /Q "/S$home/w.bas" /X >"$home/k.out" 2>"$home/err" || fail "the data files' script failed"
[ ! -s "$home/k.out" ] || fail "the data files were not all written: $(cat "$home/k.out")"
bas "$home/r.bas" 'Dim o As New Analysis' "${check[@]}"
printf '%s\n' "$helpers" >>"$home/r.bas"
"$program" /Q "/S$home/r.bas" /X >"$home/k.out" 2>"$home/err" || fail "the reading script failed"
for row in "${rows[@]}"; do
    read -r label _ <<<"$row"
    for format in "${formats[@]}" "Channel quf 1e-6" "Object"; do
        read -r type _ tolerance <<<"$format"
        got="$(sed -n "s/^row $label $type //p" "$home/k.out")"
        [ -n "$got" ] || fail "$type, $label: not read"
        if [ "$label" = short ]; then
            # Two channels of 1,024 points, each value within the format's
            # step; an object file of a WriteFile with its two channels.
            if [ "$type" = Object ]; then
                [ "$got" = "True WriteFile 2" ] || fail "$type, $label: $got"
            else
                read -r count _ first second error <<<"$got"
                [ "$count $first $second" = "2 1024 1024" ] || fail "$type, $label: $got"
                awk -v e="$error" -v t="$tolerance" 'BEGIN { exit !(e <= t) }' || fail "$type, $label: $got"
            fi
            declare "short_$type=$got"
        else
            want="short_$type"
            [ "$got" = "${!want}" ] || fail "$type, $label: $got, at a short path ${!want}"
        fi
        printf '%-12s %-8s %s\n' "$type" "$label" "$got"
    done
done
# Beside the files of the three long rows, only Brivo's second file and
# MDAS's ID file: a replaced file left no second companion.
made=$(find "$deep" -maxdepth 1 -type f | wc -l)
[ "$made" -eq $((3 * (${#formats[@]} + 2 + 2))) ] || fail "$made files where the long rows write $((3 * (${#formats[@]} + 4)))"
left="$(find "$home/files" -name '.*' | sed 's|.*/||' | cut -c1-60)"
[ -z "$left" ] || fail "temporaries were left: $left"

# Where /proc/self/fd is not there, a path whose hidden folder would pass the
# limit is refused, saying so of the file; a short one is still written.
if unshare --mount true 2>/dev/null; then
    p="$(longpath "$deep" 4095 noproc quf 4095)"
    bas "$home/w.bas" 'Dim wf As New WriteFile' "wf.Channels.AddFile \"$home/files/source.quf\"" \
        "wf.Output = \"$p\"" 'Debug.Print "long " & wf.Run()' \
        "wf.Output = \"$home/files/short/noproc.quf\"" 'Debug.Print "short " & wf.Run()'
    # One file of the run was not written: it ends with 1.
    rc=0
    unshare --mount sh -c 'mount -t tmpfs tmpfs "/proc/$$/fd" && exec "$@"' sh \
        "$program" /Q "/S$home/w.bas" /X >"$home/k.out" 2>&1 || rc=$?
    [ "$rc" -eq 1 ] || fail "the run without /proc/self/fd, which did not write one file, ended with $rc"
    grep -qxF "long False" "$home/k.out" || fail "without /proc/self/fd: $(cat "$home/k.out")"
    grep -qxF "short True" "$home/k.out" || fail "without /proc/self/fd, a short path: $(cat "$home/k.out")"
    grep -qF "Cannot write $p: the name is too long" "$home/k.out" || fail "without /proc/self/fd: no reason: $(cat "$home/k.out")"
    if [ -e "$p" ] || [ -n "$(find "$home/files" -name '.*')" ]; then fail "without /proc/self/fd: a file was left"; fi
    printf '%-12s %-8s %s\n' "WriteFile" "no /proc" "4095 refused, the name is too long; short written"
else
    echo "long names: no mount namespace here: the run without /proc/self/fd is not tried"
fi
echo "long names: ok"
