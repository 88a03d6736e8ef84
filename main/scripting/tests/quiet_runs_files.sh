#!/usr/bin/env bash
# Runs of the real program (/Q /S<script> /X) that write channel files, one
# row each: a batch of nested runs, a batch of files from one Sub, a read
# back followed by more puts, a channel read back after each block, an
# output channel handed to an analysis and to an ASCII save, a form timer's
# file that every other writer tries, a nested script's header of its outer
# script's file, an outer script reading what the script it ran writes from
# its form, two spellings of a file on a disk that ignores case, a script
# run when no descriptor is left, and two channels written into one Tolva
# file. Each row checks what every call answered and the values each file
# holds.
#   quiet_runs_files.sh <stage> [<batch size> [<descriptor limit>]]
# The batches run under a descriptor limit below the batch size: a run that
# kept one file open per written file reaches it.
set -euo pipefail
stage="$1"
count="${2:-100}"
limit="${3:-64}"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" QT_QPA_PLATFORM=offscreen
d="$home/data"
mkdir -p "$d/sub"
failed=0

fail() {
    echo "quiet_runs_files: $row: $1" >&2
    failed=1
}

# Helpers every script of a row shares: a channel to write, values i from
# `first`, one file of 100 points through a collection of its own, and a
# check of a file's first channel (its points, those read, those not equal
# to their index).
helpers='
Sub WriteOne(name As String)
    Dim cc As New ChannelsCollection, c As Object
    cc.Init
    cc.AddNew "TIMHIS", 2
    Set c = cc.Item(cc.Count)
    c.ChanName = "W"
    c.SampleRate = 100
    If c.NewWriteHeader(name, whWrite) <> 1 Then Debug.Print "header refused " & name
    If Fill(c, 0, 100) <> 100 Then Debug.Print "put refused " & name
End Sub
Function Made(name As String) As Object
    ChannelsList.AddNew "TIMHIS", 2
    Set Made = ChannelsList.Item(ChannelsList.Count)
    Made.ChanName = name
    Made.SampleRate = 100
End Function
'
helpers+="$(cat "$(dirname "${BASH_SOURCE[0]}")/scripts/channel_helpers.bas")"

# script <name> <body>: a script of the row's with the helpers.
script() {
    printf '%s\n%s\n' "$2" "$helpers" >"$d/$1"
}

# A run that uses up its descriptors leaves UBSan none for its own checks:
# it takes their false reports away, and with them the suppressions of the
# leak check (one file serves both), so it is checked for leaks elsewhere.
without_descriptors="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/fuzz/ubsan_without_descriptors.supp"
# run <script> [<descriptor limit>]: the quiet run's exit code; its console
# in $home/out.
run() {
    local code=0
    (
        if [ -n "${2:-}" ]; then
            ulimit -n "$2"
            export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}suppressions=$without_descriptors:detect_leaks=0"
        fi
        exec "$stage/tazmero" /Q "/S$d/$1" /X
    ) >"$home/out" 2>&1 || code=$?
    if grep -q "Callback=" "$home/out"; then fail "a raw callback line"; fi
    return "$code"
}

# said <line>: the console holds the line.
said() {
    grep -qxF -- "$1" "$home/out" || fail "no line \"$1\""
}

# check <file> <points>: the file reads back whole with values 0 .. points-1.
check() {
    script check.bas "Sub Main()
    Debug.Print \"check \" & Check(\"$1\")
End Sub"
    local out
    run check.bas || true
    grep -qxF "check $2 $2 0" "$home/out" || fail "$1 does not hold $2 points 0 .. $(($2 - 1)): $(grep check "$home/out" || cat "$home/out")"
}

row="a batch of nested runs, then the outer script fails"
script one.bas 'Sub Main()
    Dim name As String
    Open "'"$d"'/next.txt" For Input As #1
    Line Input #1, name
    Close #1
    WriteOne name
End Sub'
script batch.bas 'Sub Main()
    Dim i As Long, ran As Long, placed As Long, name As String
    For i = 1 To '"$count"'
        name = "'"$d"'/n" & i & ".quf"
        Open "'"$d"'/next.txt" For Output As #1
        Print #1, name
        Close #1
        If Application.RunScript("'"$d"'/one.bas") Then ran = ran + 1
        If Dir(name) <> "" Then
            If FileLen(name) > 100 Then placed = placed + 1
        End If
    Next i
    Debug.Print "nested " & ran & " in place " & placed
    Err.Raise 5
End Sub'
code=0
run batch.bas "$limit" || code=$?
[ "$code" = 1 ] || fail "exit code $code, not 1 (the outer script failed)"
said "nested $count in place $count"
grep -q "refused" "$home/out" && fail "a nested call was refused"
check "$d/n1.quf" 100
for i in $(seq 2 "$count"); do
    cmp -s "$d/n1.quf" "$d/n$i.quf" || fail "n$i.quf differs from n1.quf"
done

row="a batch of files from one Sub"
script files.bas 'Sub Main()
    Dim i As Long, placed As Long, name As String
    For i = 1 To '"$count"'
        name = "'"$d"'/f" & i & ".quf"
        WriteOne name
        If Dir(name) <> "" Then
            If FileLen(name) > 100 Then placed = placed + 1
        End If
    Next i
    Debug.Print "files in place " & placed
End Sub'
run files.bas "$limit" || fail "the run failed: $(cat "$home/out")"
said "files in place $count"
grep -q "refused" "$home/out" && fail "a call was refused"
for i in $(seq 1 "$count"); do
    cmp -s "$d/n1.quf" "$d/f$i.quf" || fail "f$i.quf differs from n1.quf"
done

row="a read back, then more puts"
echo -n "old file" >"$d/w.quf"
script back.bas 'Sub Main()
    Dim c As Object, l As New ChannelsCollection
    Set c = Made("W")
    Debug.Print "header " & c.NewWriteHeader("'"$d"'/w.quf", whWrite)
    Debug.Print "put " & Fill(c, 0, 1000)
    Debug.Print "read " & Check("'"$d"'/./w.quf")
    Debug.Print "put " & Fill(c, 1000, 1000)
    Debug.Print "read " & Check("'"$d"'/w.quf")
    Debug.Print "put " & Fill(c, 2000, 1000)
End Sub'
run back.bas || fail "the run failed: $(cat "$home/out")"
said "header 1"
said "read 1000 1000 0"
said "read 2000 2000 0"
[ "$(grep -c '^put 1000$' "$home/out")" = 3 ] || fail "not every put answered 1000"
check "$d/w.quf" 3000

row="a channel read back after each block"
script blocks.bas 'Sub Main()
    Dim c As Object, i As Long, j As Long, bad As Long, back() As Double
    Set c = Made("B")
    Debug.Print "header " & c.NewWriteHeader("'"$d"'/b.quf", whWrite)
    ReDim back(0 To 1999)
    For i = 0 To 19
        If Fill(c, i * 100, 100) <> 100 Then bad = bad + 1
        c.SetPosition i * 50
        If c.GetDoubleBuffer(back, 100 + i * 50) <> 100 + i * 50 Then bad = bad + 1
        For j = 0 To 100 + i * 50 - 1
            If back(j) <> i * 50 + j Then bad = bad + 1
        Next j
    Next i
    c.SetPosition 0
    If c.GetDoubleBuffer(back, 2000) <> 2000 Then bad = bad + 1
    For j = 0 To 1999
        If back(j) <> j Then bad = bad + 1
    Next j
    Debug.Print "bad " & bad & " of " & c.NumPoints
End Sub'
run blocks.bas || fail "the run failed: $(cat "$home/out")"
said "header 1"
said "bad 0 of 2000"
check "$d/b.quf" 2000

row="an output channel handed to an analysis and an ASCII save"
script analysis.bas 'Sub Main()
    Dim c As Object, f As New Filter, s As New ChannelsCollection
    Set c = Made("W")
    Debug.Print "header " & c.NewWriteHeader("'"$d"'/o.quf", whWrite)
    Debug.Print "put " & Fill(c, 0, 1000)
    f.FilterType = fltButterworth: f.PassType = fltLowPass
    f.Order = 4: f.Cutoff1 = 0.2: f.ZeroPhase = False
    f.Channels.Add c
    f.Output = "'"$d"'/filtered.quf"
    Debug.Print "filter " & f.Run()
    s.Init
    s.Add c
    Debug.Print "ascii " & Application.SaveChannelsToASCII(s, "'"$d"'/o.txt", False)
    Debug.Print "put " & Fill(c, 1000, 1000)
End Sub
Sub Points()
End Sub'
run analysis.bas || fail "the run failed: $(cat "$home/out")"
said "filter True"
said "ascii True"
[ "$(grep -c '^put 1000$' "$home/out")" = 2 ] || fail "not every put answered 1000"
check "$d/o.quf" 2000
script points.bas 'Sub Main()
    Dim l As New ChannelsCollection
    l.Init
    l.AddFile "'"$d"'/filtered.quf"
    Debug.Print "filtered " & l(1).NumPoints
End Sub'
run points.bas || true
said "filtered 1000"
# The text holds the 1000 values written before the save, one a line.
[ "$(grep -cE '^ *-?[0-9]' "$d/o.txt")" -ge 1000 ] || fail "o.txt holds fewer than 1000 values"

row="a form timer's file written over by every writer"
script other.bas 'Sub Main()
    Dim c As Object
    Set c = Made("Other")
    c.NewWriteHeader "'"$d"'/other.quf", whWrite
    Fill c, 0, 10
End Sub'
run other.bas || fail "other.quf not written"
script timer.bas 'Dim uf As Object, c As Object, ticks As Long
Sub Main()
    Dim t As String, wf As New WriteFile, f As New Filter, s As New ChannelsCollection
    Set c = Made("T")
    Debug.Print "header " & c.NewWriteHeader("'"$d"'/t.quf", whWrite)
    Debug.Print "put " & Fill(c, 0, 1000)
    Set uf = UserForms.Add()
    uf.UserDialog 150, 60, "Writer"
    uf.Timer "Tick"
    uf.Controls("Tick").Interval = 10
    uf.Controls("Tick").Enabled = True
    uf.Show
    Do While ticks < 1
        DoEvents
    Loop
    t = "'"$d"'/./t.quf"
    wf.OutputType = wfQUF
    wf.Channels.AddFile "'"$d"'/other.quf"
    wf.Output = t
    Debug.Print "writefile " & wf.Run()
    f.FilterType = fltButterworth: f.PassType = fltLowPass
    f.Order = 4: f.Cutoff1 = 0.2: f.ZeroPhase = False
    f.Channels.AddFile "'"$d"'/other.quf"
    f.Output = "'"$d"'//t.quf"
    Debug.Print "filter " & f.Run()
    s.Init
    s.AddFile "'"$d"'/other.quf"
    Debug.Print "ascii " & Application.SaveChannelsToASCII(s, "'"$d"'/sub/../t.quf", False)
    On Error Resume Next
    FileCopy "'"$d"'/other.quf", t
    Debug.Print "filecopy " & Err.Number & " " & Err.Description
    Err.Clear
    Open t For Output As #1
    Debug.Print "open " & Err.Number & " " & Err.Description
    Close #1
    Err.Clear
    Kill t
    Debug.Print "kill " & Err.Number & " " & Err.Description
    On Error GoTo 0
    Do While ticks < 4
        DoEvents
    Loop
End Sub
Sub Tick_Timer()
    If ticks = 4 Then Exit Sub
    ticks = ticks + 1
    Debug.Print "tick put " & Fill(c, ticks * 1000, 1000)
    If ticks = 4 Then uf.Controls("Tick").Interval = 0
End Sub'
echo -n "old t.quf" >"$d/t.quf"
run timer.bas || fail "the run failed: $(cat "$home/out")"
for line in "header 1" "put 1000" "writefile False" "filter False" "ascii False"; do
    said "$line"
done
words="it is still being written by another script or analysis, which puts it in place when it ends"
for spelt in "$d/./t.quf" "$d//t.quf" "$d/sub/../t.quf"; do
    grep -qF "Cannot write $spelt: $words" "$home/out" || fail "no refusal names $spelt"
done
for call in filecopy open kill; do
    grep -qxF "$call 70 Cannot write $d/./t.quf: $words" "$home/out" || fail "$call was not refused"
done
[ "$(grep -c '^tick put 1000$' "$home/out")" = 4 ] || fail "not every tick put 1000"
check "$d/t.quf" 5000

row="a nested script's header of its outer script's file"
script inner.bas 'Sub Main()
    Dim c As Object
    Set c = Made("N")
    Debug.Print "nested header " & c.NewWriteHeader("'"$d"'//h.quf", whWrite)
End Sub'
script outer.bas 'Sub Main()
    Dim c As Object
    Set c = Made("H")
    Debug.Print "header " & c.NewWriteHeader("'"$d"'/h.quf", whWrite)
    Debug.Print "put " & Fill(c, 0, 1000)
    Debug.Print "runscript " & Application.RunScript("'"$d"'/inner.bas")
    Debug.Print "put " & Fill(c, 1000, 1000)
End Sub'
run outer.bas || true
said "header 1"
said "nested header 0"
[ "$(grep -c '^put 1000$' "$home/out")" = 2 ] || fail "not every put answered 1000"
grep -q "Cannot write $d//h.quf: it is still being written" "$home/out" || fail "the refusal does not name h.quf"
check "$d/h.quf" 2000

row="an outer script reads what the script it ran writes from its form"
cp "$d/other.quf" "$d/n.quf"
script formwriter.bas 'Dim uf As Object, c As Object
Sub Main()
    Set c = Made("N")
    Debug.Print "nested header " & c.NewWriteHeader("'"$d"'/n.quf", whWrite)
    Debug.Print "nested put " & Fill(c, 0, 1000)
    Set uf = UserForms.Add()
    uf.UserDialog 150, 60, "Writer"
    uf.Show
End Sub'
script reader.bas 'Sub Main()
    Debug.Print "runscript " & Application.RunScript("'"$d"'/formwriter.bas")
    Debug.Print "read " & Check("'"$d"'/n.quf")
End Sub'
run reader.bas || fail "the run failed: $(cat "$home/out")"
said "nested put 1000"
said "runscript True"
said "read 1000 1000 0"
check "$d/n.quf" 1000

row="a disk that ignores case: two spellings of a file that exists"
# A hard link answers as such a disk does: both names lead to one file.
cp "$d/other.quf" "$d/c.quf"
ln "$d/c.quf" "$d/C.QUF"
script case.bas 'Sub Main()
    Dim c As Object
    Set c = Made("C")
    Debug.Print "header " & c.NewWriteHeader("'"$d"'/C.QUF", whWrite)
    Debug.Print "put " & Fill(c, 0, 1000)
    On Error Resume Next
    FileCopy "'"$d"'/other.quf", "'"$d"'/c.quf"
    Debug.Print "filecopy " & Err.Number & " " & Err.Description
End Sub'
run case.bas || fail "the run failed: $(cat "$home/out")"
said "header 1"
said "filecopy 70 Cannot write $d/c.quf: $words"
check "$d/C.QUF" 1000

row="a script run while the descriptors are used up"
script hello.bas 'Sub Main()
    Debug.Print "hello ran"
End Sub'
script crowded.bas 'Sub Main()
    Dim i As Long
    On Error Resume Next
    For i = 1 To 60
        Open "'"$d"'/hello.bas" For Input As #i
    Next i
    On Error GoTo 0
    Debug.Print "runscript " & Application.RunScript("'"$d"'/hello.bas")
End Sub'
run crowded.bas 40 || true
said "runscript False"
grep -qF "Too many files open to read $d/hello.bas" "$home/out" || fail "too many open files is not said as such"
grep -q "File not found" "$home/out" && fail "too many open files told as a missing file"

row="two channels into one Tolva file"
script tolva.bas 'Sub Main()
    Dim one As Object, two As Object
    Set one = Made("One")
    Set two = Made("Two")
    Debug.Print "header One " & one.NewWriteHeader("'"$d"'/two.dac", whWrite)
    Debug.Print "header Two " & two.NewWriteHeader("'"$d"'/two.dac", whAppend)
    Debug.Print "put One " & Fill(one, 0, 100)
    Debug.Print "put Two " & Fill(two, 0, 10)
End Sub'
run tolva.bas || true
for line in "header One 1" "header Two 0" "put One 100" "put Two 0"; do
    said "$line"
done
told="Cannot add the channel Two to '$d/two.dac': a Tolva file holds one channel; the file keeps the channel it has."
[ "$(grep -cxF "Tazmero Error: $told" "$home/out")" = 1 ] || fail "not told once that a Tolva file holds one channel: $(cat "$home/out")"
check "$d/two.dac" 100
cp "$d/two.dac" "$d/two.orig"
# A channel appended to a Tolva file written earlier: refused alike, and the
# file stays byte for byte.
script tolva2.bas 'Sub Main()
    Dim l As New ChannelsCollection, three As Object
    Set three = Made("Three")
    Debug.Print "header Three " & three.NewWriteHeader("'"$d"'/two.dac", whAppend)
    Debug.Print "put Three " & Fill(three, 0, 10)
    l.Init
    l.AddFile "'"$d"'/two.dac"
    Debug.Print "channels " & l.Count & " " & l(1).ChanName
End Sub'
run tolva2.bas || true
said "header Three 0"
said "put Three 0"
said "channels 1 One"
[ "$(grep -c "^Tazmero Error: Cannot add the channel Three .*a Tolva file holds one channel" "$home/out")" = 1 ] ||
    fail "the refusal of Three was not told once: $(cat "$home/out")"
cmp -s "$d/two.dac" "$d/two.orig" || fail "two.dac changed"

[ "$failed" = 0 ] || exit 1
echo "quiet_runs_files: ok"
